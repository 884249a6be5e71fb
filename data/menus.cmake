# The runtime's own menu scripts, compiled from the text sources in
# data/menus/ (one script per source, named after it: smsysmen.txt gives
# smsysmen.mnu) by the mnuc tool into ${OST_BASE_DIR}/menus, from where the
# system library takes them. The tool itself is part of the data tools, so
# tests that compile menu sources find it in the build tree.
set(ost_menu_dir ${OST_BASE_DIR}/menus)
file(MAKE_DIRECTORY ${ost_menu_dir})
file(GLOB ost_menu_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/menus/*.txt)
set(ost_menu_outputs)
foreach(source IN LISTS ost_menu_sources)
  get_filename_component(name ${source} NAME_WE)
  set(output ${ost_menu_dir}/${name}.mnu)
  add_custom_command(
    OUTPUT ${output}
    COMMAND mnuc -o ${output} ${source}
    DEPENDS mnuc ${source}
    COMMENT "Compiling the menu script ${name}"
    VERBATIM)
  list(APPEND ost_menu_outputs ${output})
endforeach()
add_custom_target(ost_data_menus DEPENDS ${ost_menu_outputs})
add_dependencies(ost_data_menus mnuc)
add_dependencies(ost_data ost_data_menus)
