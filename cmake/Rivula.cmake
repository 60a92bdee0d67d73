# The standard headers most source files include. Reading them (and, above the
# platform layers, the model) was more than half the compile time of a source
# file, so the libraries and the tests compile them once, as a precompiled
# header. A precompiled header changes no generated code (the floodplain
# kernels' object code is the same instruction for instruction).
#
# Through a precompiled header GCC 12 loses the system-header mark of the
# standard library's inlined code: with optimisation (-O1 and up, without the
# sanitizers) it can then report its known false warnings on std::string
# concatenation (a memcpy "out of the bounds [0, 32]" of the string's local
# buffer, -Warray-bounds, -Wstringop-overflow, -Wstringop-overread), which a
# build without the header suppresses. So the libraries and the test code of
# the optimised build do without those three warnings with GCC 12 (the
# sanitizer build, whose bounds-checked tables and AddressSanitizer find what
# they would, still reports them).
set(RIVULA_PCH_FALSE_WARNINGS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(RIVULA_PCH_FALSE_WARNINGS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()
set(RIVULA_PCH_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstring> <filesystem> <functional>
  <limits> <memory> <span> <string> <string_view> <system_error> <utility> <vector>)

# rivula_pch_holders()
# Every library reuses one of two precompiled headers, compiled once: the
# standard headers alone (platform layers below the common layer) or with the
# model. Each library compiling its own cost as much as the compile of the
# smaller libraries themselves.
function(rivula_pch_holders)
  set(anchor ${CMAKE_BINARY_DIR}/pch_anchor.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// Anchor of the shared precompiled headers.\n")
  endif()
  add_library(rivula_pch_std STATIC ${anchor})
  target_link_libraries(rivula_pch_std PRIVATE rivula_records OpenMP::OpenMP_CXX)
  target_precompile_headers(rivula_pch_std PRIVATE ${RIVULA_PCH_HEADERS})
  add_library(rivula_pch_model STATIC ${anchor})
  target_link_libraries(rivula_pch_model PRIVATE rivula_common OpenMP::OpenMP_CXX)
  target_precompile_headers(rivula_pch_model PRIVATE ${RIVULA_PCH_HEADERS} <model/model.h>)
  if(NOT RIVULA_SANITIZE)
    target_compile_options(rivula_pch_std PRIVATE ${RIVULA_PCH_FALSE_WARNINGS})
    target_compile_options(rivula_pch_model PRIVATE ${RIVULA_PCH_FALSE_WARNINGS})
  endif()
endfunction()

# rivula_add_library(<name> [DEPS <targets>...] [OPTIONS <compile options>...])
# Builds the static library rivula_<name> from every .cpp in the calling folder.
# It reuses a shared precompiled header: with the model (model/model.h) for a
# library above the common layer (rivula_common among its DEPS), the standard
# headers alone below it. A library with compile options of its own compiles
# its own header, with them.
function(rivula_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;OPTIONS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(rivula_${name} STATIC ${sources})
    target_include_directories(rivula_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(rivula_${name} PUBLIC ${ARG_DEPS} OpenMP::OpenMP_CXX)
    if(RIVULA_BOUNDS_CHECK)
      target_compile_definitions(rivula_${name} PUBLIC RIVULA_BOUNDS_CHECK=1)
    endif()
    target_compile_options(rivula_${name} PRIVATE ${ARG_OPTIONS})
    if(NOT RIVULA_SANITIZE)
      target_compile_options(rivula_${name} PRIVATE ${RIVULA_PCH_FALSE_WARNINGS})
    endif()
    # A library's files compile together, in batches (a unity build), as the test
    # programs do: they share the model and standard-library headers, which each
    # file on its own parsed and instantiated again, and the library compile was
    # most of a build's time. Names in a source file's anonymous namespace must
    # therefore be unique within its folder. The floodplain kernels, whose code
    # is what the benchmarks measure, compile file by file in the optimised
    # build, so their code does not depend on which files share a batch.
    if(RIVULA_SANITIZE OR NOT ARG_OPTIONS)
      set_target_properties(rivula_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    endif()
    if(ARG_OPTIONS)
      # Options of its own make a shared header unusable: compile its own.
      target_precompile_headers(rivula_${name} PRIVATE ${RIVULA_PCH_HEADERS})
      if(rivula_common IN_LIST ARG_DEPS)
        target_precompile_headers(rivula_${name} PRIVATE <model/model.h>)
      endif()
    else()
      if(rivula_common IN_LIST ARG_DEPS)
        target_precompile_headers(rivula_${name} REUSE_FROM rivula_pch_model)
      else()
        target_precompile_headers(rivula_${name} REUSE_FROM rivula_pch_std)
      endif()
    endif()
  else()
    add_library(rivula_${name} INTERFACE)
    target_include_directories(rivula_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(rivula_${name} INTERFACE ${ARG_DEPS} OpenMP::OpenMP_CXX)
    if(RIVULA_BOUNDS_CHECK)
      target_compile_definitions(rivula_${name} INTERFACE RIVULA_BOUNDS_CHECK=1)
    endif()
  endif()
endfunction()

# rivula_test_options(<target>)
# The compile options of every test translation unit and of the precompiled
# header they share (which must be built with the same options to be used).
# Test code only drives the libraries and checks their results; the libraries
# under test keep their own optimisation. The test code is compiled at -Og: it
# compiles as fast as unoptimised code (a third less than -O1), and unlike -O0
# it keeps the inlined table accessors and string handling of the test code
# fast enough that no test runs noticeably longer (a test filling an
# 80,000-cell grid through the accessors took twice as long at -O0). x86-64
# arithmetic is the same at every -O level here (SSE, no contraction, no fast
# math), so no expected value moves.
#
# The test code is the same in both builds, so that it is compiled once
# (RIVULA_TEST_OBJECTS_FROM): not instrumented, without debug information, and
# with the tables' index checks. The sanitizer build is there to find the faults
# of the libraries: they stay instrumented and bounds-checked and are linked
# with the sanitizer runtimes, whose allocator serves the test code too, so a
# library writing past a block the test code allocated is still caught. What
# that build does not check is the test code's own memory accesses and
# arithmetic (instrumenting it took more than half of that build's time, and
# the release build runs the same code). Nor is the test code compiled with
# debug information, which cost a fifth of its compile: a fault's stack trace
# keeps the names of the test functions and the file and line of the library
# code where the fault is.
# The index checks matter for soundness, not only for the test code: an inline
# function the test code shares with a library (a table accessor, a standard
# library template) is kept once in a program, and the linker keeps the test
# code's copy, which the library then calls wherever it did not inline it. So
# the test code carries the checks the sanitizer libraries are built with; in
# the optimised build they only add checks to the test code (and to the rare
# accessor call a library did not inline), never change a value.
function(rivula_test_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-Og -g0> ${RIVULA_PCH_FALSE_WARNINGS})
  target_compile_definitions(${target} PRIVATE RIVULA_BOUNDS_CHECK=1)
  if(RIVULA_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
endfunction()

# The tests the sanitizer run leaves out (GoogleTest name patterns): the long
# whole-run tests of thread independence, the long physics runs, and the long
# chaos run that compares the cell pass with and without its component rules
# bit for bit (the chaos run with scattered general interfaces stays). They
# route the same code the other tests route, and the release run runs them all.
set(RIVULA_SANITIZE_SKIPPED_TESTS
  *AnyThreadCount* *OneThreeAndEightThreads* *OneAndEightThreads* *UniformPlane* *MirroredProject* *LakeAtRest*
  *CellPassWithoutComponentRulesGivesTheGeneralBits*)
set(RIVULA_TEST_SHARDS 4)

# rivula_add_test_shards(<target> <labels> <environment>)
# A test program runs as RIVULA_TEST_SHARDS ctest entries, each running its
# share of the tests (GoogleTest sharding) in one process, rather than one
# process per test: a test program takes about 0.05 s to start (0.15-0.2 s
# instrumented), which for about 2,000 tests was more than half the time of the
# whole release run. Every test runs, apart from RIVULA_SANITIZE_SKIPPED_TESTS
# in the sanitizer build. A single test runs with the program's own filter:
#   build/release/tests/<folder>/test_<folder> --gtest_filter=<Suite.Test>
# or, with -DRIVULA_TEST_EACH=ON, as a ctest entry of its own (`ctest -R`).
function(rivula_add_test_shards target labels environment)
  set(filter "")
  if(RIVULA_SANITIZE)
    list(JOIN RIVULA_SANITIZE_SKIPPED_TESTS ":" skipped)
    set(filter --gtest_filter=-${skipped})
  endif()
  math(EXPR last "${RIVULA_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${target}.shard${shard}
      COMMAND ${target} ${filter}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target}.shard${shard} PROPERTIES
      LABELS "${labels}"
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${RIVULA_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# rivula_add_tests(<name> DEPS <targets>...)
# Builds the GoogleTest executable test_<name> from every .cpp in the calling folder.
# Tests run with the test folder's fixtures reachable through RIVULA_FIXTURES.
# ctest runs several test processes at once: each takes two OpenMP threads
# that sleep rather than spin while they wait, so the processes do not starve
# each other. Tests of thread independence set their thread counts themselves.
function(rivula_add_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(RIVULA_TEST_OBJECTS_FROM AND NOT name IN_LIST RIVULA_TESTS_OF_EACH_BUILD)
    rivula_link_test_objects(${name})
  else()
    rivula_compile_tests(${name} "${sources}")
  endif()
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} rivula_testing GTest::gtest_main)
  # A position-dependent program starts without relocating itself, which under
  # the sanitizers was a fifth of each start.
  target_link_options(test_${name} PRIVATE -no-pie)
  set(labels unit ${ARG_LABELS})
  set(environment "RIVULA_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;OMP_NUM_THREADS=2;OMP_WAIT_POLICY=PASSIVE")
  if(RIVULA_TEST_EACH AND NOT RIVULA_SANITIZE)
    # Every test a process of its own, so that `ctest -R` picks single tests.
    gtest_discover_tests(test_${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS "${labels}" ENVIRONMENT "${environment}"
      DISCOVERY_TIMEOUT 60)
  else()
    rivula_add_test_shards(test_${name} "${labels}" "${environment}")
  endif()
endfunction()

# rivula_compile_tests(<name> <sources>)
# The test program test_<name> compiled from the folder's test files.
function(rivula_compile_tests name sources)
  add_executable(test_${name} ${sources})
  # The test files of a folder are compiled together, as one unit (a unity
  # build): they share the same test framework, model and standard-library code,
  # which each file on its own instantiated and compiled again; together they
  # compile in well under half the time (one unit per folder took an eighth less
  # than batches of eight files on two cores). Names in a test file's anonymous
  # namespace must therefore be unique within its folder.
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  rivula_test_options(test_${name})
  # GoogleTest, the standard headers and the model, compiled once for all test
  # programs (where the test helpers are compiled here).
  if(NOT RIVULA_TEST_OBJECTS_FROM)
    target_precompile_headers(test_${name} REUSE_FROM rivula_testing)
  endif()
endfunction()

# Test code compiled once for both builds (see rivula_test_options).
# RIVULA_TEST_OBJECTS_FROM: the folder of an optimised build (scripts/test sets
# it to build/release for the sanitizer build). The sanitizer build's test
# programs then link that build's test objects and test helpers with its own
# instrumented libraries instead of compiling the test code again, which was
# about 260 CPU-seconds of the 2-core run. Before linking, the sanitizer build
# brings that build's test code up to date (rivula_test_objects_target), so an
# edited test is never linked stale.
# The test programs whose test code depends on the assertions of the build it
# runs in (EXPECT_DEBUG_DEATH: a death where the library asserts, none where it
# is built without assertions) compile in each build.
set(RIVULA_TESTS_OF_EACH_BUILD records)
set(RIVULA_TEST_OBJECTS_FROM "" CACHE PATH
  "Sanitizer build: link the test code compiled in this optimised build folder instead of compiling it again")
if(RIVULA_TEST_OBJECTS_FROM)
  get_filename_component(RIVULA_TEST_OBJECTS_FROM "${RIVULA_TEST_OBJECTS_FROM}" ABSOLUTE)
  if(NOT RIVULA_SANITIZE OR RIVULA_TEST_OBJECTS_FROM STREQUAL CMAKE_BINARY_DIR)
    message(FATAL_ERROR "RIVULA_TEST_OBJECTS_FROM is for a sanitizer build reusing another build's test code")
  endif()
  if(NOT EXISTS ${RIVULA_TEST_OBJECTS_FROM}/build.ninja)
    message(FATAL_ERROR "RIVULA_TEST_OBJECTS_FROM: no configured build in ${RIVULA_TEST_OBJECTS_FROM}")
  endif()
endif()

# rivula_link_test_objects(<name>)
# The test program test_<name> linked from the test object of the same folder
# in RIVULA_TEST_OBJECTS_FROM (one unity object per folder). Sources a folder
# adds to its program afterwards (target_sources) are in that object already:
# at the end of the folder the program's sources are set back to the object.
function(rivula_link_test_objects name)
  file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set(object ${RIVULA_TEST_OBJECTS_FROM}/${folder}/CMakeFiles/test_${name}.dir/Unity/unity_0_cxx.cxx.o)
  add_executable(test_${name} ${object})
  set_target_properties(test_${name} PROPERTIES LINKER_LANGUAGE CXX)
  # (A deferred call reads its variables when it runs: EVAL puts the values in now.)
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property TARGET test_${name} PROPERTY SOURCES [[${object}]])")
  add_dependencies(test_${name} rivula_test_objects)
  set_property(GLOBAL APPEND PROPERTY RIVULA_TEST_OBJECTS test_${name} ${object})
endfunction()

# rivula_import_testing()
# With RIVULA_TEST_OBJECTS_FROM: the test helpers library rivula_testing is
# that build's.
function(rivula_import_testing)
  add_library(rivula_testing STATIC IMPORTED GLOBAL)
  set_target_properties(rivula_testing PROPERTIES
    IMPORTED_LOCATION ${RIVULA_TEST_OBJECTS_FROM}/tests/librivula_testing.a
    INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(rivula_testing INTERFACE GTest::gtest rivula_common OpenMP::OpenMP_CXX)
endfunction()

# rivula_test_objects_target()
# With RIVULA_TEST_OBJECTS_FROM: builds that build's test programs (nothing
# when they are up to date) before the test programs here are linked. The test
# objects are named as what it gives, so that ninja reads them again after it.
function(rivula_test_objects_target)
  get_property(pairs GLOBAL PROPERTY RIVULA_TEST_OBJECTS)
  set(targets rivula_testing)
  set(objects ${RIVULA_TEST_OBJECTS_FROM}/tests/librivula_testing.a)
  while(pairs)
    list(POP_FRONT pairs target object)
    list(APPEND targets ${target})
    list(APPEND objects ${object})
  endwhile()
  add_custom_target(rivula_test_objects
    COMMAND ${CMAKE_COMMAND} --build ${RIVULA_TEST_OBJECTS_FROM} --target ${targets}
    BYPRODUCTS ${objects}
    COMMENT "Test code of ${RIVULA_TEST_OBJECTS_FROM}"
    VERBATIM)
endfunction()

# rivula_add_lane_inline_check()
# A ctest entry that fails when the floodplain library holds an out-of-line copy
# of a four-lane helper (marked RIVULA_LANE_INLINE): the 256-bit build of the
# batched interface routine would call a copy built for any x86-64 with its
# lanes in the wrong place (see scripts/check-lane-inline). A helper written as
# plain `inline` is caught here in whichever build leaves it out of line.
function(rivula_add_lane_inline_check)
  add_test(NAME floodplain.lane_helpers_inlined
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-lane-inline
      $<TARGET_FILE:rivula_floodplain> ${PROJECT_SOURCE_DIR}/src/floodplain)
  set_tests_properties(floodplain.lane_helpers_inlined PROPERTIES LABELS "unit")
endfunction()
