# scrc builds screens with the screen builder that the tests share; it uses no
# test framework, so the tool compiles it in.
target_sources(scrc PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/support/screenbuilder.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/tempdir.cpp)
target_include_directories(scrc PRIVATE ${CMAKE_SOURCE_DIR}/tests)
