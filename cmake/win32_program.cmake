# What makes fendrake_setup a Windows program: GUI subsystem with the wide
# entry point, the resources, and the system libraries the Win32 half uses.
include(${CMAKE_CURRENT_LIST_DIR}/icon.cmake)
enable_language(RC)

fendrake_icon_file(${PROJECT_SOURCE_DIR} FENDRAKE_ICON_FILE)
configure_file(main/win32/resources.rc.in resources.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/resources.rc PROPERTIES
  OBJECT_DEPENDS "${FENDRAKE_ICON_FILE};${CMAKE_CURRENT_SOURCE_DIR}/main/win32/setup.manifest")
target_sources(fendrake_setup PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/resources.rc
                                      main/win32/terminate_handler.cpp)
# It declares a runtime function again, which the precompiled standard
# headers have declared without [[noreturn]].
set_source_files_properties(main/win32/terminate_handler.cpp PROPERTIES
  SKIP_PRECOMPILE_HEADERS ON)
set_target_properties(fendrake_setup PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(fendrake_setup PRIVATE -municode)
target_link_libraries(fendrake_platform PUBLIC shell32 ntdll ole32 oleaut32)
target_link_options(fendrake_setup PRIVATE -s) # symbols stay in the build, not in what ships
# Where the program's bytes come from, for bench/wine.sh.
target_link_options(fendrake_setup PRIVATE "-Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/fendrake_setup.map")
if(FENDRAKE_SIGNING)
  # Signed last, with the package already inside.
  add_custom_command(TARGET fendrake_setup POST_BUILD
    COMMAND ${FENDRAKE_SIGN_COMMAND} $<TARGET_FILE:fendrake_setup> $<TARGET_FILE:fendrake_setup>
    COMMENT "Signing Fendrake Setup.exe" VERBATIM)
endif()

# The program without its window (the shell in bench/wine/no_window_shell.cpp:
# the windowed mode cannot start), for bench/wine.sh, which prints what the
# window costs; built with the rest, as every bench program is.
add_executable(fendrake_setup_no_window main/win32/entry_point.cpp
  main/windowed.cpp ${PROJECT_SOURCE_DIR}/bench/wine/no_window_shell.cpp
  main/win32/terminate_handler.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/resources.rc)
target_link_libraries(fendrake_setup_no_window PRIVATE fendrake_entry fendrake_bridge
                      fendrake_package)
set_target_properties(fendrake_setup_no_window PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(fendrake_setup_no_window PRIVATE -municode -s
  "-Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/fendrake_setup_no_window.map")
