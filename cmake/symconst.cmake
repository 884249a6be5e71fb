# The symbolic-constant table is kept as text in data/constants.txt and compiled
# into the screen manager: this rule generates its rows into the build tree,
# where screens/symconst.cpp includes them.
set(OST_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(ost_symconst_rows ${OST_GENERATED_DIR}/symconst_table.inc)
add_custom_command(
  OUTPUT ${ost_symconst_rows}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/data/constants.txt
          -DOUT=${ost_symconst_rows} -P ${CMAKE_SOURCE_DIR}/cmake/symconst_gen.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/data/constants.txt ${CMAKE_SOURCE_DIR}/cmake/symconst_gen.cmake
  COMMENT "Generating the symbolic-constant table"
  VERBATIM)
target_sources(sm PRIVATE ${ost_symconst_rows})
target_include_directories(sm PRIVATE ${OST_GENERATED_DIR})

# The name table of the core property vocabulary, kept as text in
# data/properties.txt, compiled in the same way for props/corevocab.cpp.
set(ost_property_rows ${OST_GENERATED_DIR}/property_names.inc)
add_custom_command(
  OUTPUT ${ost_property_rows}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/data/properties.txt -DKIND=properties
          -DOUT=${ost_property_rows} -P ${CMAKE_SOURCE_DIR}/cmake/symconst_gen.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/data/properties.txt ${CMAKE_SOURCE_DIR}/cmake/symconst_gen.cmake
  COMMENT "Generating the core property names"
  VERBATIM)
target_sources(sm PRIVATE ${ost_property_rows})
