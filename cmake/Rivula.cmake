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
# under test keep their own optimisation. The test code is compiled at -Og in
# the optimised build: it compiles as fast as unoptimised code (a third less
# than -O1), and unlike -O0 it keeps the inlined table accessors and string
# handling of the test code fast enough that no test runs noticeably longer
# (a test filling an 80,000-cell grid through the accessors took twice as long
# at -O0). In the sanitizer
# build it is compiled at -O0 and not instrumented: that build is there to find
# the faults of the libraries, which stay instrumented and are linked with the
# sanitizer runtimes, and the instrumented test code took more than half of
# its time. x86-64 arithmetic is the same at every -O level here (SSE, no
# contraction, no fast math), so no expected value moves. Nor is the test code
# of that build compiled with debug information, which cost a fifth of its
# compile: a fault's stack trace keeps the names of the test functions and the
# file and line of the library code where the fault is.
function(rivula_test_options target)
  if(RIVULA_SANITIZE)
    target_compile_options(${target} PRIVATE -O0 -g0 -fno-sanitize=all)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Og> ${RIVULA_PCH_FALSE_WARNINGS})
  endif()
endfunction()

# The tests the sanitizer run leaves out (GoogleTest name patterns): the long
# whole-run tests of thread independence and the long physics runs. They route
# the same code the other tests route, and the release run runs them all.
set(RIVULA_SANITIZE_SKIPPED_TESTS
  *AnyThreadCount* *OneThreeAndEightThreads* *OneAndEightThreads* *UniformPlane* *MirroredProject* *LakeAtRest*)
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
  add_executable(test_${name} ${sources})
  # The test files of a folder are compiled together, as one unit (a unity
  # build): they share the same test framework, model and standard-library code,
  # which each file on its own instantiated and compiled again; together they
  # compile in well under half the time (one unit per folder took an eighth less
  # than batches of eight files on two cores). Names in a test file's anonymous
  # namespace must therefore be unique within its folder.
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} rivula_testing GTest::gtest_main)
  rivula_test_options(test_${name})
  # GoogleTest, the standard headers and the model, compiled once for all test programs.
  target_precompile_headers(test_${name} REUSE_FROM rivula_testing)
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
