# rivula_add_library(<name> [DEPS <targets>...])
# Builds the static library rivula_<name> from every .cpp in the calling folder.
function(rivula_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(rivula_${name} STATIC ${sources})
    target_include_directories(rivula_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(rivula_${name} PUBLIC ${ARG_DEPS} OpenMP::OpenMP_CXX)
    if(RIVULA_BOUNDS_CHECK)
      target_compile_definitions(rivula_${name} PUBLIC RIVULA_BOUNDS_CHECK=1)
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
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} rivula_testing GTest::gtest_main)
  set(labels unit ${ARG_LABELS})
  gtest_discover_tests(test_${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${labels}"
      ENVIRONMENT "RIVULA_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;OMP_NUM_THREADS=2;OMP_WAIT_POLICY=PASSIVE"
    DISCOVERY_TIMEOUT 60)
endfunction()
