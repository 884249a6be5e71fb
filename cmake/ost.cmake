# Build helpers shared by the folders.

# ost_library(<target> <folder>...): a static library of every C and C++ source
# in the given folders (a folder that does not exist yet is skipped). A library
# with no sources yet is an interface library, so dependents still link.
function(ost_library target)
  set(sources)
  foreach(folder IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${folder})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS
           ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
      list(APPEND sources ${found})
    endif()
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ost_headers)
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ost_headers)
  endif()
endfunction()

# ost_test_program(<folder> <libraries>...): one GoogleTest program for the
# sources of tests/<folder>, registered with CTest case by case.
function(ost_test_program folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/test_env.cpp)
  target_link_libraries(${target} PRIVATE ost_test_support ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    OST_SOURCE_DIR_DEFAULT="${CMAKE_SOURCE_DIR}"
    OST_BINARY_DIR_DEFAULT="${CMAKE_BINARY_DIR}"
    OST_BASE_DIR_DEFAULT="${CMAKE_BINARY_DIR}/base")
  add_dependencies(${target} ost_data)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
endfunction()
