# Turns a sorted name table kept as text in data/ into the rows of a table that
# a source file compiles in: one C++ initializer per row, in the order of the
# file. Two kinds:
#   constants   data/constants.txt for screens/symconst.cpp: {"NAME", "VALUE"},
#               names of capital letters, digits and "_", values of letters,
#               digits, "_" and "-";
#   properties  data/properties.txt for props/corevocab.cpp: {"name", id},
#               names of letters, digits and "_", ids decimal numbers.
#
# Run as a script:
#   cmake -DIN=<source> -DOUT=<table.inc> [-DKIND=constants|properties] -P <this file>
#
# The source holds comment lines ("#" first), empty lines and rows "NAME VALUE"
# (name, blanks, value). Names must rise strictly in byte order, so that the
# table can be searched by bisection; any other line, or a row out of order,
# stops the build with the line number.
if(NOT IN OR NOT OUT)
  message(FATAL_ERROR "symconst_gen: IN and OUT must be given")
endif()
if(NOT KIND)
  set(KIND constants)
endif()
if(KIND STREQUAL "constants")
  set(row_pattern "^([A-Z0-9_]+)[ \t]+([-A-Za-z0-9_]+)[ \t]*$")
elseif(KIND STREQUAL "properties")
  set(row_pattern "^([A-Za-z0-9_]+)[ \t]+([0-9]+)[ \t]*$")
else()
  message(FATAL_ERROR "symconst_gen: unknown KIND ${KIND}")
endif()
get_filename_component(source_name "${IN}" NAME)

file(READ "${IN}" text)
# Keep list separators out of the way before splitting into lines.
string(REPLACE ";" "\\;" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(rows "")
set(previous "")
set(count 0)
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(REGEX REPLACE "\r$" "" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "${row_pattern}")
    message(FATAL_ERROR "${IN}:${number}: not a row \"NAME VALUE\": ${line}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  if(NOT previous STREQUAL "" AND NOT previous STRLESS name)
    message(FATAL_ERROR "${IN}:${number}: ${name} does not follow ${previous} in byte order")
  endif()
  set(previous "${name}")
  if(KIND STREQUAL "constants")
    string(APPEND rows "{\"${name}\", \"${value}\"},\n")
  else()
    string(APPEND rows "{\"${name}\", ${value}},\n")
  endif()
  math(EXPR count "${count} + 1")
endforeach()

file(WRITE "${OUT}"
  "// Generated from data/${source_name} by cmake/symconst_gen.cmake: ${count} rows.\n"
  "${rows}")
