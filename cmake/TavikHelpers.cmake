# tavik_add_test(NAME SOURCES... [LIBS libs...])
# One GoogleTest executable; every test case becomes its own ctest entry so
# slow cases (searches, time-outs) run in parallel.
# With TAVIK_BUILD_TESTS off the target is only declared, outside the build
# (EXCLUDE_FROM_ALL, no GoogleTest), so the settings the folders give their
# tests still apply to something and nothing needs GoogleTest.
function(tavik_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  set(srcs ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  if(NOT TAVIK_BUILD_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL ${srcs})
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE tavik ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
