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

# One Wine prefix per run, made by the first test and shared by the tests
# that take turns in it (RESOURCE_LOCK wine_prefix); the window tests copy the
# clean template it was made from for private prefixes of their own.
set(FENDRAKE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
set(FENDRAKE_WINE_TEMPLATE ${FENDRAKE_WINE_PREFIX}.template)
# A home of its own: Wine links the prefix's Desktop and Documents to $HOME.
set(FENDRAKE_WINE_ENVIRONMENT WINEPREFIX=${FENDRAKE_WINE_PREFIX} WINEDEBUG=-all
    HOME=${CMAKE_BINARY_DIR}/wine/home WINEDLLOVERRIDES=winemenubuilder.exe,mscoree,mshtml=d)
set(standins "")
if(TARGET powershell_standin AND TARGET tasklist_standin)
  set(standins $<TARGET_FILE:powershell_standin> $<TARGET_FILE:tasklist_standin>)
endif()
add_test(NAME wine_prefix
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/make_prefix.sh ${FENDRAKE_WINE}
                 ${FENDRAKE_WINESERVER} ${FENDRAKE_WINE_PREFIX} ${standins})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix LABELS "unit;wine"
                     ENVIRONMENT "${FENDRAKE_WINE_ENVIRONMENT}" TIMEOUT 300)
add_test(NAME wine_prefix_stop
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/stop_prefix.sh ${FENDRAKE_WINESERVER}
                 ${FENDRAKE_WINE_PREFIX})
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS "unit;wine"
                     ENVIRONMENT "${FENDRAKE_WINE_ENVIRONMENT}")

# Unit tier: the portable unit tests (those not written for the POSIX half)
# and the Win32 ones.
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS unit/*_test.cpp unit/win32/*_test.cpp)
list(FILTER UNIT_TEST_SOURCES EXCLUDE REGEX "/unit/(platform|entry)_test\\.cpp$")
add_executable(unit_tests ${UNIT_TEST_SOURCES} unit/win32/win32_fixtures.cpp
               standins/powershell_scripts.cpp unit/contract/fixture_win32.cpp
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
add_test(NAME unit_tests COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/wine/run.sh ${FENDRAKE_WINE}
                                 $<TARGET_FILE:unit_tests>)
set_tests_properties(unit_tests PROPERTIES LABELS unit FIXTURES_REQUIRED wine_prefix TIMEOUT 300
                     RESOURCE_LOCK wine_prefix ENVIRONMENT "${FENDRAKE_WINE_ENVIRONMENT}")

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/wine/CMakeLists.txt)
  add_subdirectory(wine)
endif()
