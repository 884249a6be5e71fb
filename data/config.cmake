# The runtime's configuration files, compiled from the text sources in
# data/setup, data/video, data/keys and data/colors by the cfgc tool into
# ${OST_BASE_DIR}/config: the set-up defaults (smvars.bin, found under SMBASE),
# the video and key files of xterm-compatible terminals (chosen by TERM through
# SMVIDEO and SMKEY) and the font and colour file (SMCOLMAP).
set(ost_config_dir ${OST_BASE_DIR}/config)
file(MAKE_DIRECTORY ${ost_config_dir})
set(ost_config_outputs)
foreach(item IN ITEMS
        "setup;setup/smvars.txt;smvars.bin"
        "video;video/xterm.txt;xterm_video.bin"
        "keys;keys/xterm.txt;xterm_keys.bin"
        "colours;colors/colours.txt;colours.bin")
  list(GET item 0 kind)
  list(GET item 1 source)
  list(GET item 2 output)
  add_custom_command(
    OUTPUT ${ost_config_dir}/${output}
    COMMAND cfgc ${kind} -o ${ost_config_dir}/${output} ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    DEPENDS cfgc ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    COMMENT "Compiling ${source}"
    VERBATIM)
  list(APPEND ost_config_outputs ${ost_config_dir}/${output})
endforeach()
add_custom_target(ost_data_config DEPENDS ${ost_config_outputs})
add_dependencies(ost_data ost_data_config)
