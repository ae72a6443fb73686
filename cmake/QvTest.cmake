# qv_test(<name> SOURCES <file>... [LIBS <lib>...] [ENV <VAR=value>...] [LABELS <label>...]
#         [OWN_MAIN])
# Builds one test program from its sources, links the core and GoogleTest, and
# registers it with ctest under its own name. OWN_MAIN: the sources bring main().
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

function(qv_test name)
  cmake_parse_arguments(T "OWN_MAIN" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qvcore GTest::gtest Threads::Threads ${T_LIBS})
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                             QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}" LABELS "${T_LABELS}" TIMEOUT 600)
endfunction()
