# The runtime's system library ostrun5.lib: the screens it opens itself,
# compiled from the text sources in data/syslib/ (one screen per source, the
# member named after it: ixmsgbox.txt gives the member "ixmsgbox") by the scrc
# tool, and the runtime's own menu scripts compiled by data/menus.cmake (the
# member named after the script: "smsysmen"), put into ${OST_BASE_DIR}.
set(ost_syslib ${OST_BASE_DIR}/ostrun5.lib)
file(GLOB ost_syslib_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/syslib/*.txt)
ost_screen_library(${ost_syslib} ${CMAKE_BINARY_DIR}/syslib "${ost_syslib_sources}" "${ost_menu_outputs}")
add_custom_target(ost_data_syslib DEPENDS ${ost_syslib})
if(TARGET ost_data_menus)
  add_dependencies(ost_data_syslib ost_data_menus)
endif()
add_dependencies(ost_data ost_data_syslib)
