# The report writer's system library ostrw5.lib, put into ${OST_BASE_DIR} next
# to ostrun5.lib: the screens the report writer opens by name, compiled from
# the text sources in data/rwlib/ (one screen per source, the member named
# after it: dodivast.txt gives the status window "dodivast"), and the HTML
# driver's navigation images from data/rwlib/web/, stored as binary members
# under their file names ("rwwebpgu.gif", ...), and the menu scripts compiled
# from data/rwlib/menus/ by mnuc (the member named after the script:
# "dodivamn").
set(ost_rwlib ${OST_BASE_DIR}/ostrw5.lib)
file(GLOB ost_rwlib_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/rwlib/*.txt)
file(GLOB ost_rwlib_images CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/rwlib/web/*.gif)
file(GLOB ost_rwlib_menu_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/rwlib/menus/*.txt)
ost_menu_scripts(ost_rwlib_menus ${CMAKE_BINARY_DIR}/rwlib/menus ${ost_rwlib_menu_sources})
ost_screen_library(${ost_rwlib} ${CMAKE_BINARY_DIR}/rwlib "${ost_rwlib_sources}" "${ost_rwlib_menus}"
                   ${ost_rwlib_images})
add_custom_target(ost_data_rwlib DEPENDS ${ost_rwlib})
add_dependencies(ost_data ost_data_rwlib)
