# The Windows build's test tiers, all run under Wine: the unit tier (pure
# functions and the Win32 platform half) and the Wine tier (the program end
# to end). Included from tests/CMakeLists.txt.
if(NOT FENDRAKE_WINE)
  message(FATAL_ERROR "The Windows tests run under Wine: install wine64")
endif()

# GoogleTest from the sources Debian ships in libgtest-dev.
set(FENDRAKE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
if(NOT EXISTS ${FENDRAKE_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources at ${FENDRAKE_GOOGLETEST_SOURCE}: install libgtest-dev")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${FENDRAKE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own sources are not held to this project's warning settings.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

# The tests that need no prefix of their own run side by side in a few
# throw-away prefixes, made by the first test from one clean template (which
# the window tests copy for private prefixes of their own). Each test takes
# one prefix for its whole run (RESOURCE_LOCK wine_prefix<N>).
# mscoree stays on: the prefixes' PowerShell runs on .NET, whose IL-only
# files need it (only make_prefix.sh's wineboot runs with it off).
set(FENDRAKE_WINE_ENVIRONMENT WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe,mshtml=d)
# Which prefix each test runs in: the one whose tests so far add up to the
# least time, so that with the longest placed first (tests/wine/CMakeLists.txt
# sorts its cases so) the prefixes take about the same time.
set(FENDRAKE_WINE_PREFIXES 3)
set_property(GLOBAL PROPERTY fendrake_wine_prefix_seconds 0 0 0)
# fendrake_wine_prefix(TEST [SECONDS S]): puts a test in a prefix, with a home
# of that prefix's own (Wine links the prefix's Desktop and Documents to
# $HOME). S is its time on an idle machine, 5 when not given.
function(fendrake_wine_prefix test)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SECONDS" "")
  if(NOT DEFINED arg_SECONDS)
    set(arg_SECONDS 5)
  endif()
  get_property(totals GLOBAL PROPERTY fendrake_wine_prefix_seconds)
  set(best 0)
  list(GET totals 0 least)
  math(EXPR last "${FENDRAKE_WINE_PREFIXES} - 1")
  foreach(i RANGE 1 ${last})
    list(GET totals ${i} total)
    if(total LESS least)
      set(best ${i})
      set(least ${total})
    endif()
  endforeach()
  math(EXPR least "${least} + ${arg_SECONDS}")
  list(REMOVE_AT totals ${best})
  list(INSERT totals ${best} ${least})
  set_property(GLOBAL PROPERTY fendrake_wine_prefix_seconds ${totals})
  math(EXPR index "${best} + 1")
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${FENDRAKE_WINE_ENVIRONMENT}
               WINEPREFIX=${FENDRAKE_WINE_PREFIX}${index} HOME=${CMAKE_BINARY_DIR}/wine/home${index})
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
  set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK wine_prefix${index})
endfunction()

# The real PowerShell of the prefixes, and the .NET it runs on, come from the
# tools that `bash setup.sh test` installs (make_prefix.sh says what is
# missing); tasklist is the stand-in's.
set(FENDRAKE_WINE_TOOLS ${PROJECT_SOURCE_DIR}/build/tools CACHE PATH
    "PowerShell for Windows (win-powershell/) and the win-x64 .NET (win-dotnet/) for the Wine tier")
set(standins "")
if(TARGET tasklist_standin)
  set(standins $<TARGET_FILE:tasklist_standin>)
endif()
set(prefix_environment ${FENDRAKE_WINE_ENVIRONMENT} HOME=${CMAKE_BINARY_DIR}/wine/home
    FENDRAKE_WINE_PREFIXES=${FENDRAKE_WINE_PREFIXES} FENDRAKE_DESKTOP_USER=$<TARGET_FILE:desktop_user>)
add_test(NAME wine_prefix
         COMMAND ${FENDRAKE_WINE_LAUNCHER} bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/make_prefix.sh ${FENDRAKE_WINE}
                 ${FENDRAKE_WINESERVER} ${FENDRAKE_WINE_PREFIX} ${FENDRAKE_WINE_TOOLS} ${standins})
# Every Wine test waits for it: with no times from an earlier run, CTest
# starts the costliest tests first.
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix LABELS "unit;wine"
                     ENVIRONMENT "${prefix_environment}" TIMEOUT 300 COST 100)
add_test(NAME wine_prefix_stop
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/stop_prefix.sh ${FENDRAKE_WINESERVER}
                 ${FENDRAKE_WINE_PREFIX})
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS "unit;wine"
                     ENVIRONMENT "${prefix_environment}")

# Unit tier: the portable unit tests (those not written for the POSIX half)
# and the Win32 ones.
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS unit/*_test.cpp unit/win32/*_test.cpp)
list(FILTER UNIT_TEST_SOURCES EXCLUDE REGEX "/unit/(platform|entry)_test\\.cpp$")
add_executable(unit_tests ${UNIT_TEST_SOURCES} unit/win32/win32_fixtures.cpp
               standins/powershell_scripts.cpp standins/printed_answer.cpp unit/contract/fixture_win32.cpp
               unit/contract/fixture_files.cpp)
target_link_libraries(unit_tests PRIVATE fendrake_entry fendrake_bridge fendrake_shell fendrake_assets
                      fendrake_engine gtest_main)
target_include_directories(unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_executable(probe_program unit/win32/probe_program.cpp)
target_link_options(probe_program PRIVATE -municode)
add_dependencies(unit_tests probe_program)
# The SDK's loader DLL through Wine's drive for the root folder, to compare
# with what the program carries.
target_compile_definitions(unit_tests PRIVATE
  FENDRAKE_PROBE_PROGRAM="$<TARGET_FILE_NAME:probe_program>"
  FENDRAKE_WEBVIEW2_LOADER_DLL="Z:${FENDRAKE_WEBVIEW2_LOADER_DLL}")
add_test(NAME unit_tests COMMAND ${FENDRAKE_WINE_LAUNCHER} bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/run.sh ${FENDRAKE_WINE}
                                 $<TARGET_FILE:unit_tests>)
set_tests_properties(unit_tests PROPERTIES LABELS unit TIMEOUT 300 ENVIRONMENT WINE=${FENDRAKE_WINE})
fendrake_wine_prefix(unit_tests SECONDS 38)

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/wine/CMakeLists.txt)
  add_subdirectory(wine)
endif()
