# The runtime's own menu scripts, compiled from the text sources in
# data/menus/ (one script per source, named after it: smsysmen.txt gives
# smsysmen.mnu) by the mnuc tool into ${OST_BASE_DIR}/menus, from where the
# system library takes them. The tool itself is part of the data tools, so
# tests that compile menu sources find it in the build tree.
set(ost_menu_dir ${OST_BASE_DIR}/menus)
file(GLOB ost_menu_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/menus/*.txt)
ost_menu_scripts(ost_menu_outputs ${ost_menu_dir} ${ost_menu_sources})
add_custom_target(ost_data_menus DEPENDS ${ost_menu_outputs})
add_dependencies(ost_data_menus mnuc)
add_dependencies(ost_data ost_data_menus)
