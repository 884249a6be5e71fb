# scrc builds screens with the screen and report builders that the tests
# share; they use no test framework, so the tool takes them in. Report
# screens are written with the report writer's own records. The builders are
# compiled once (ost_builders) for scrc, the test support and the fuzz targets.
set(tool_libraries report sm)
add_library(ost_builders OBJECT
  ${CMAKE_SOURCE_DIR}/tests/support/screenbuilder.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/reportbuilder.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/tempdir.cpp)
target_include_directories(ost_builders PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(ost_builders PUBLIC report sm)
target_sources(scrc PRIVATE $<TARGET_OBJECTS:ost_builders>)
target_include_directories(scrc PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# GCC 12 reports false out-of-bounds copies inside std::vector::insert of the
# builder's attribute items when it optimises (GCC bugs 107852 and 105705);
# the builder's code is sound, so these two warnings are off for that file.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/screenbuilder.cpp
    TARGET_DIRECTORY ost_builders PROPERTIES COMPILE_OPTIONS "-Wno-array-bounds;-Wno-stringop-overread")
endif()
