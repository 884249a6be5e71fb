# Build helpers shared by the folders.

# ost_batched(<target> <size>): the target's sources compiled <size> to one
# object.
function(ost_batched target size)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${size})
  # Classes in a file's unnamed namespace: in a batch GCC takes the file for a
  # header and would warn of each.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# ost_unity_sources(<target>): a library's sources compiled in batches of
# OST_UNITY_LIB_BATCH when OST_UNITY_LIBS is on.
function(ost_unity_sources target)
  if(OST_UNITY_LIBS)
    ost_batched(${target} ${OST_UNITY_LIB_BATCH})
  endif()
endfunction()

# ost_library(<target> <folder>...): a static library of every C and C++ source
# in the given folders (a folder that does not exist yet is skipped; sub-folders
# with a CMakeLists.txt of their own are left to it). A library
# with no sources yet is an interface library, so dependents still link.
function(ost_library target)
  set(sources)
  foreach(folder IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${folder})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS
           ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
      # A sub-folder with a CMakeLists.txt of its own builds its own target.
      file(GLOB_RECURSE own_lists ${CMAKE_SOURCE_DIR}/${folder}/*/CMakeLists.txt)
      foreach(own IN LISTS own_lists)
        get_filename_component(own_dir ${own} DIRECTORY)
        list(FILTER found EXCLUDE REGEX "^${own_dir}/")
      endforeach()
      list(APPEND sources ${found})
    endif()
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ost_headers)
    ost_unity_sources(${target})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ost_headers)
  endif()
endfunction()

# ost_add_gtest(<name> <target> [RESOURCE_LOCK <lock>] [SHARDS n] [OWN_PROCESS <pattern>[@n]...]):
# registers a GoogleTest program with CTest as one run of the whole program, so
# that its start-up is paid once, not once per test. Suites that must not share
# a process with the others run apart, one CTest entry per gtest filter pattern
# (<name>.<pattern>): death tests (suites named *DeathTest*, when a source of
# the program names one) and the patterns given, which are left out of the
# program's main run. Each run prints
# only its failing tests, each with its own output (--gtest_brief), and CTest
# shows that output for a failing run. RESOURCE_LOCK serialises the runs that
# share an outside resource. SHARDS splits the main run into that many CTest
# entries (<name>.shard<k>), each running its share of the tests.
function(ost_add_gtest name target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "RESOURCE_LOCK;SHARDS" "OWN_PROCESS")
  set(apart ${arg_OWN_PROCESS})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} deaths REGEX "DeathTest")
    if(deaths)
      list(PREPEND apart "*DeathTest*")
      break()
    endif()
  endforeach()
  # A pattern written "<pattern>@<n>" runs apart as n shares of its tests.
  set(apart_patterns)
  foreach(pattern IN LISTS apart)
    string(REGEX REPLACE "@[0-9]+$" "" plain "${pattern}")
    list(APPEND apart_patterns "${plain}")
  endforeach()
  set(filter)
  if(apart)
    list(JOIN apart_patterns ":" excluded)
    set(filter "--gtest_filter=-${excluded}")
  endif()
  if(arg_SHARDS)
    # A large program runs as that many processes, each a share of its tests
    # (GoogleTest's sharding), so that no one run is long.
    set(runs)
    math(EXPR last "${arg_SHARDS} - 1")
    foreach(index RANGE ${last})
      add_test(NAME ${name}.shard${index} COMMAND ${target} --gtest_brief=1 ${filter})
      set_tests_properties(${name}.shard${index} PROPERTIES
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index}")
      list(APPEND runs ${name}.shard${index})
    endforeach()
  else()
    set(runs ${name})
    add_test(NAME ${name} COMMAND ${target} --gtest_brief=1 ${filter})
  endif()
  foreach(pattern IN LISTS apart)
    set(shares 0)
    if(pattern MATCHES "@([0-9]+)$")
      set(shares ${CMAKE_MATCH_1})
      string(REGEX REPLACE "@[0-9]+$" "" pattern "${pattern}")
    endif()
    string(REGEX REPLACE "[^A-Za-z0-9_]" "" label "${pattern}")
    if(shares GREATER 1)
      math(EXPR last "${shares} - 1")
      foreach(index RANGE ${last})
        add_test(NAME ${name}.${label}.shard${index}
                 COMMAND ${target} --gtest_brief=1 "--gtest_filter=${pattern}")
        set_tests_properties(${name}.${label}.shard${index} PROPERTIES
                             ENVIRONMENT "GTEST_TOTAL_SHARDS=${shares};GTEST_SHARD_INDEX=${index}")
        list(APPEND runs ${name}.${label}.shard${index})
      endforeach()
    else()
      add_test(NAME ${name}.${label} COMMAND ${target} --gtest_brief=1 "--gtest_filter=${pattern}")
      list(APPEND runs ${name}.${label})
    endif()
  endforeach()
  set_tests_properties(${runs} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(arg_RESOURCE_LOCK)
    set_tests_properties(${runs} PROPERTIES RESOURCE_LOCK ${arg_RESOURCE_LOCK})
  endif()
endfunction()

# ost_test_program(<folder> <libraries>... [SHARDS n] [OWN_PROCESS <pattern>...]): one
# GoogleTest program for the sources of tests/<folder> (a new source file needs
# no CMake edit), registered with CTest by ost_add_gtest. Only the folders
# named in OST_TEST_PROGRAMS are built when it names any.
function(ost_test_program folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS" "OWN_PROCESS")
  if(OST_TEST_PROGRAMS AND NOT folder IN_LIST OST_TEST_PROGRAMS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # A source that other programs use too comes as their object library.
  foreach(shared IN LISTS OST_TEST_SHARED_SOURCES)
    string(REPLACE ":" ";" shared "${shared}")
    list(GET shared 0 shared_file)
    list(GET shared 1 shared_objects)
    if(shared_file MATCHES "^${folder}/")
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${shared_file})
      list(APPEND arg_UNPARSED_ARGUMENTS ${shared_objects})
    endif()
  endforeach()
  set(target test_${folder})
  add_executable(${target} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/test_env.cpp)
  target_link_libraries(${target} PRIVATE ost_test_support ${arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    OST_SOURCE_DIR_DEFAULT="${CMAKE_SOURCE_DIR}"
    OST_BINARY_DIR_DEFAULT="${CMAKE_BINARY_DIR}"
    OST_BASE_DIR_DEFAULT="${CMAKE_BINARY_DIR}/base")
  add_dependencies(${target} ost_data)
  # GCC 12 at -O3 takes the byte vectors the tests build from brace lists for
  # out-of-bounds copies inside the standard library (its own false alarms,
  # none in the code under test); the optimised builds of the tests leave
  # these warnings out, the Debug build keeps them.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-array-bounds -Wno-maybe-uninitialized -Wno-stringop-overread>)
  if(OST_UNITY_TESTS)
    ost_batched(${target} ${OST_UNITY_BATCH})
    # The environment file defines the program's main-wide set-up once.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/test_env.cpp TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  set(lock)
  if(folder STREQUAL "odbc")
    # The ODBC tests share one PostgreSQL database and its tables by name, so
    # they run one at a time.
    set(lock RESOURCE_LOCK postgresql)
  endif()
  set(shards)
  if(arg_SHARDS)
    set(shards SHARDS ${arg_SHARDS})
  endif()
  ost_add_gtest(${folder} ${target} ${lock} ${shards} OWN_PROCESS ${arg_OWN_PROCESS})
endfunction()

# Builds a library file of screens and other members at build time: every
# screen source (a text file; the member takes its base name) is compiled by
# scrc into work_dir, each extra file is added under its base name, and the
# library is made with ostlib under a temporary name and renamed into place
# when every member is in. Library changes are made under the build's own
# user name. Further arguments are data files added under their full names.
function(ost_screen_library library work_dir screen_sources extra_members)
  file(MAKE_DIRECTORY ${work_dir})
  get_filename_component(library_name ${library} NAME)
  set(temp ${work_dir}/${library_name}.tmp)
  set(user ${CMAKE_COMMAND} -E env SMUSER=ostbuild)
  set(members)
  set(adds)
  foreach(source IN LISTS screen_sources)
    get_filename_component(name ${source} NAME_WE)
    set(screen ${work_dir}/${name})
    add_custom_command(
      OUTPUT ${screen}
      COMMAND scrc -o ${screen} ${source}
      DEPENDS scrc ${source}
      COMMENT "Compiling the screen ${name}"
      VERBATIM)
    list(APPEND members ${screen})
    list(APPEND adds COMMAND ${user} $<TARGET_FILE:ostlib> add ${temp} ${screen} ${name})
  endforeach()
  foreach(file IN LISTS extra_members)
    get_filename_component(name ${file} NAME_WE)
    list(APPEND members ${file})
    list(APPEND adds COMMAND ${user} $<TARGET_FILE:ostlib> add ${temp} ${file} ${name})
  endforeach()
  # Further arguments: data files stored under their full file names.
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    list(APPEND members ${file})
    list(APPEND adds COMMAND ${user} $<TARGET_FILE:ostlib> add ${temp} ${file} ${name})
  endforeach()
  add_custom_command(
    OUTPUT ${library}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${temp}
    COMMAND ${user} $<TARGET_FILE:ostlib> create ${temp}
    ${adds}
    COMMAND ${CMAKE_COMMAND} -E rename ${temp} ${library}
    DEPENDS ostlib ${members}
    COMMENT "Building the library ${library_name}"
    VERBATIM)
endfunction()

# ost_find_sqlite(<variable>): sets the variable to the target of the system's
# SQLite library (CMake's own module first, then pkg-config), or to nothing
# when it is not installed. The benchmark against SQLite and the engine's
# differential test link it.
function(ost_find_sqlite variable)
  set(found)
  find_package(SQLite3 QUIET)
  if(SQLite3_FOUND)
    set(found SQLite::SQLite3)
  else()
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(OST_SQLITE3 QUIET IMPORTED_TARGET sqlite3)
      if(OST_SQLITE3_FOUND)
        set(found PkgConfig::OST_SQLITE3)
      endif()
    endif()
  endif()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()
