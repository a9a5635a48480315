# tavik_add_test(NAME SOURCES... [LIBS libs...])
# One GoogleTest executable; every test case becomes its own ctest entry so
# slow cases (searches, time-outs) run in parallel.
function(tavik_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  set(srcs ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE tavik ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
