# qv_test(<name> SOURCES <file>... [LIBS <lib>...] [ENV <VAR=value>...] [LABELS <label>...]
#         [OWN_MAIN])
# Builds one test program from its sources, links the core and GoogleTest, and
# registers it with ctest under its own name. OWN_MAIN: the sources bring main().
#
# Cross-compiled for Windows, GoogleTest is built from the sources Debian's
# libgtest-dev ships, and ctest runs every test under Wine (the toolchain's
# emulator) in the build folder's own Wine prefix.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(QV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest defines GTest::gtest and GTest::gtest_main itself. Its own
  # warnings are not ours to fix.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
  # Files named in the tests, as Wine sees the host's folders (drive Z:).
  set(QV_HOST_ROOT "Z:")
  set(QV_WINE_ENV "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "WINEDEBUG=-all" "DISPLAY="
                  "LANG=C.UTF-8")
else()
  find_package(GTest REQUIRED)
  set(QV_HOST_ROOT "")
  set(QV_WINE_ENV "")
endif()
find_package(Threads REQUIRED)

function(qv_test name)
  cmake_parse_arguments(T "OWN_MAIN" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qvcore GTest::gtest Threads::Threads ${T_LIBS})
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(
    ${name} PRIVATE QV_TEST_DATA_DIR="${QV_HOST_ROOT}${CMAKE_SOURCE_DIR}/tests/data"
                    QV_SOURCE_DIR="${QV_HOST_ROOT}${CMAKE_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set(environment ${T_ENV} ${QV_WINE_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" LABELS "${T_LABELS}"
                                          TIMEOUT 600)
endfunction()
