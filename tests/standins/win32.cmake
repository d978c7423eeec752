# The Win32 build of the tasklist stand-in, which the Wine tests put in place
# of the prefix's system-folder program (Wine's own prints nothing). It lands
# in this folder of the build as tasklist.exe. PowerShell needs none: the
# Wine tier runs the real one.
add_library(standin_common_win32 STATIC
  standin_common.cpp standin_io_win32.cpp win32_text.cpp file_registry.cpp
  process_list_win32.cpp process_table.cpp)
target_include_directories(standin_common_win32 PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                           ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(standin_common_win32 PUBLIC UNICODE _UNICODE)
# The platform layer for the one account reading the tasklist stand-in shares
# with the program (platform/win32/account.h).
target_link_libraries(standin_common_win32 PUBLIC fendrake_platform advapi32)

function(fendrake_win32_standin target output_name)
  add_executable(${target} ${ARGN} entry_win32.cpp)
  target_link_libraries(${target} PRIVATE standin_common_win32)
  # A console program with a wide entry and static runtimes, like the tools it stands in for.
  target_link_options(${target} PRIVATE -municode -static)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${output_name}" SUFFIX ".exe"
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(standins ${target})
endfunction()

fendrake_win32_standin(tasklist_standin tasklist tasklist_main.cpp)

set(FENDRAKE_WIN32_TASKLIST_STANDIN ${CMAKE_CURRENT_BINARY_DIR}/tasklist.exe CACHE INTERNAL
    "The Win32 tasklist stand-in")
