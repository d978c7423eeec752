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
# Which prefix each test runs in: the groups take about the same time, from
# the tests' times on an idle machine, with the long tests (the product that
# ignores the signal, the fresh install, the swap race, the relaunch's run
# folders; the data folder's link, which waits out the 12 s close) in
# different groups. The signed fresh install waits for the second
# build, by when the groups are done, so it is left out of the balance.
set(FENDRAKE_WINE_PREFIX_GROUPS
  "wine.product_ignores_signal wine.other_folder wine.product_quits wine.relaunch wine.planted_dlls wine.localappdata_unset wine.package_overwritten wine.moved_install wine.temp_folder_missing"
  "wine.fresh_install wine.legacy_folder unit_tests wine.other_users_product wine.relaunch_earlier_result wine.planted_tools wine.sweep_owner_and_names wine.package_file_held wine.linked_names wine.data_folder_link"
  "wine.sweep_swap_race wine.relaunch_folders wine.quoted_user_folder wine.signed_fresh_install wine.relative_folders wine.package_held_briefly wine.moved_install_locked_down")
list(LENGTH FENDRAKE_WINE_PREFIX_GROUPS FENDRAKE_WINE_PREFIXES)
# Puts a test in its group's prefix, with a home of that prefix's own: Wine
# links the prefix's Desktop and Documents to $HOME.
function(fendrake_wine_prefix test)
  set(index 0)
  foreach(group IN LISTS FENDRAKE_WINE_PREFIX_GROUPS)
    math(EXPR index "${index} + 1")
    string(REPLACE " " ";" group "${group}")
    if(test IN_LIST group)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${FENDRAKE_WINE_ENVIRONMENT}
                   WINEPREFIX=${FENDRAKE_WINE_PREFIX}${index} HOME=${CMAKE_BINARY_DIR}/wine/home${index})
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
      set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK wine_prefix${index})
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${test} is in none of FENDRAKE_WINE_PREFIX_GROUPS")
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
    FENDRAKE_WINE_PREFIXES=${FENDRAKE_WINE_PREFIXES})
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
set_tests_properties(unit_tests PROPERTIES LABELS unit TIMEOUT 300)
fendrake_wine_prefix(unit_tests)

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/wine/CMakeLists.txt)
  add_subdirectory(wine)
endif()
