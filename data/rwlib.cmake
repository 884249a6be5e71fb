# The report writer's system library ostrw5.lib, put into ${OST_BASE_DIR} next
# to ostrun5.lib. It holds no members yet: the screens, menu scripts and files
# the report writer opens by name are added here as they come.
set(ost_rwlib ${OST_BASE_DIR}/ostrw5.lib)
ost_screen_library(${ost_rwlib} ${CMAKE_BINARY_DIR}/rwlib "" "")
add_custom_target(ost_data_rwlib DEPENDS ${ost_rwlib})
add_dependencies(ost_data ost_data_rwlib)
