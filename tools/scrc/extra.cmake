# scrc builds screens with the screen and report builders that the tests
# share; they use no test framework, so the tool compiles them in. Report
# screens are written with the report writer's own records.
set(tool_libraries report sm)
target_sources(scrc PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/support/screenbuilder.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/reportbuilder.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/tempdir.cpp)
target_include_directories(scrc PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# GCC 12 reports false out-of-bounds copies inside std::vector::insert of the
# builder's attribute items when it optimises (GCC bugs 107852 and 105705);
# the builder's code is sound, so these two warnings are off for that file in
# this tool's build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/screenbuilder.cpp
    TARGET_DIRECTORY scrc PROPERTIES COMPILE_OPTIONS "-Wno-array-bounds;-Wno-stringop-overread")
endif()
