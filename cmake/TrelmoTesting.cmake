find_package(GTest REQUIRED)
include(GoogleTest)

# trelmo_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                 [DEFINITIONS <definitions...>] [PREFIX <text>] [FIXTURES <fixtures...>])
# One GoogleTest executable; every test case becomes a CTest test, its name preceded by PREFIX
# (for a suite built a second way from the same sources).
# The label "threads" marks suites that `make tsan` runs under ThreadSanitizer. FIXTURES names the
# CTest fixtures (set-up tests) every case needs.
function(trelmo_add_test name)
  cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;LIBS;LABELS;DEFINITIONS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # An empty LABELS value would swallow the next property name.
  set(properties)
  if(ARG_LABELS)
    set(properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    list(APPEND properties FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${ARG_PREFIX}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${properties}
               ENVIRONMENT "TRELMO_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "TRELMO_BIN_DIR=set:${PROJECT_BINARY_DIR}/bin"
    DISCOVERY_MODE PRE_TEST)
endfunction()
