# Turns the symbolic-constant source data/constants.txt into the rows of the
# table that screens/symconst.cpp compiles in: one C++ initializer
# {"NAME", "VALUE"}, per row, in the order of the file.
#
# Run as a script: cmake -DIN=<constants.txt> -DOUT=<symconst_table.inc> -P <this file>
#
# The source holds comment lines ("#" first), empty lines and rows "NAME VALUE":
# a name of capital letters, digits and "_", blanks, and a value of letters,
# digits, "_" and "-". Names must rise strictly in byte order, so that the table
# can be searched by bisection; any other line, or a row out of order, stops the
# build with the line number.
if(NOT IN OR NOT OUT)
  message(FATAL_ERROR "symconst_gen: IN and OUT must be given")
endif()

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
  if(NOT line MATCHES "^([A-Z0-9_]+)[ \t]+([-A-Za-z0-9_]+)[ \t]*$")
    message(FATAL_ERROR "${IN}:${number}: not a row \"NAME VALUE\": ${line}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  if(NOT previous STREQUAL "" AND NOT previous STRLESS name)
    message(FATAL_ERROR "${IN}:${number}: ${name} does not follow ${previous} in byte order")
  endif()
  set(previous "${name}")
  string(APPEND rows "{\"${name}\", \"${value}\"},\n")
  math(EXPR count "${count} + 1")
endforeach()

file(WRITE "${OUT}"
  "// Generated from data/constants.txt by cmake/symconst_gen.cmake: ${count} rows.\n"
  "${rows}")
