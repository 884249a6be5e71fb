# The runtime's system library ostrun5.lib: the screens it opens itself,
# compiled from the text sources in data/syslib/ (one screen per source, the
# member named after it: ixmsgbox.txt gives the member "ixmsgbox") by the scrc
# tool, and the runtime's own menu scripts compiled by data/menus.cmake (the
# member named after the script: "smsysmen"). The library is built under a
# temporary name with the ostlib tool and renamed into ${OST_BASE_DIR} when
# every member is in.
set(ost_syslib_dir ${CMAKE_BINARY_DIR}/syslib)
file(MAKE_DIRECTORY ${ost_syslib_dir})
set(ost_syslib ${OST_BASE_DIR}/ostrun5.lib)
set(ost_syslib_temp ${ost_syslib_dir}/ostrun5.lib.tmp)
# Library changes are made under a user name; the build uses its own.
set(ost_syslib_user ${CMAKE_COMMAND} -E env SMUSER=ostbuild)

file(GLOB ost_syslib_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/syslib/*.txt)
set(ost_syslib_members)
set(ost_syslib_adds)
foreach(source IN LISTS ost_syslib_sources)
  get_filename_component(name ${source} NAME_WE)
  set(screen ${ost_syslib_dir}/${name})
  add_custom_command(
    OUTPUT ${screen}
    COMMAND scrc -o ${screen} ${source}
    DEPENDS scrc ${source}
    COMMENT "Compiling the system screen ${name}"
    VERBATIM)
  list(APPEND ost_syslib_members ${screen})
  list(APPEND ost_syslib_adds COMMAND ${ost_syslib_user} $<TARGET_FILE:ostlib> add ${ost_syslib_temp} ${screen} ${name})
endforeach()

# The menu scripts, when data/menus.cmake builds any.
foreach(script IN LISTS ost_menu_outputs)
  get_filename_component(name ${script} NAME_WE)
  list(APPEND ost_syslib_members ${script})
  list(APPEND ost_syslib_adds COMMAND ${ost_syslib_user} $<TARGET_FILE:ostlib> add ${ost_syslib_temp} ${script} ${name})
endforeach()

add_custom_command(
  OUTPUT ${ost_syslib}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ost_syslib_temp}
  COMMAND ${ost_syslib_user} $<TARGET_FILE:ostlib> create ${ost_syslib_temp}
  ${ost_syslib_adds}
  COMMAND ${CMAKE_COMMAND} -E rename ${ost_syslib_temp} ${ost_syslib}
  DEPENDS ostlib ${ost_syslib_members}
  COMMENT "Building the system library ostrun5.lib"
  VERBATIM)
add_custom_target(ost_data_syslib DEPENDS ${ost_syslib})
if(TARGET ost_data_menus)
  add_dependencies(ost_data_syslib ost_data_menus)
endif()
add_dependencies(ost_data ost_data_syslib)
