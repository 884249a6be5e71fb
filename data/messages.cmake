# The runtime's message file, compiled from the text sources in data/messages/
# by the msgc tool. The sources are taken in name order; each holds sections of
# the shared message file that SMMSGS names.
file(GLOB ost_message_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/messages/*.txt)
set(ost_message_file ${OST_BASE_DIR}/msgfile.bin)
add_custom_command(
  OUTPUT ${ost_message_file}
  COMMAND msgc -o ${ost_message_file} ${ost_message_sources}
  DEPENDS msgc ${ost_message_sources}
  COMMENT "Compiling the message file"
  VERBATIM)
add_custom_target(ost_data_messages DEPENDS ${ost_message_file})
add_dependencies(ost_data ost_data_messages)
