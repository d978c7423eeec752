# The WebView2 backend, included from shell.cmake on Windows.
#   fendrake_win32_window  the Win32 window `main` alone (the Wine tier builds
#                          it without a web view)
#   fendrake_shell         the shared part with the WebView2 backend
include(${PROJECT_SOURCE_DIR}/cmake/windows_web_deps.cmake)
set(webview2_dir ${shell_dir}/webview2)

add_library(fendrake_win32_window STATIC ${webview2_dir}/main_window.cpp)
target_include_directories(fendrake_win32_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# The loader DLL, carried Brotli-compressed by the page tool's compression
# (tools/pageproc) with its size unpacked. The size is read when the build is
# configured, so a changed DLL configures the build again.
set(FENDRAKE_WEBVIEW2_LOADER_DLL ${FENDRAKE_WEBVIEW2_LIB}/WebView2Loader.dll CACHE INTERNAL
    "The SDK's loader DLL, which the program carries")
set(FENDRAKE_WEBVIEW2_LOADER_PACKED ${CMAKE_CURRENT_BINARY_DIR}/WebView2Loader.dll.br)
file(SIZE ${FENDRAKE_WEBVIEW2_LOADER_DLL} FENDRAKE_WEBVIEW2_LOADER_SIZE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FENDRAKE_WEBVIEW2_LOADER_DLL})
add_custom_command(OUTPUT ${FENDRAKE_WEBVIEW2_LOADER_PACKED}
  COMMAND ${FENDRAKE_PAGEPROC} --compress ${FENDRAKE_WEBVIEW2_LOADER_DLL}
          ${FENDRAKE_WEBVIEW2_LOADER_PACKED}
  DEPENDS ${FENDRAKE_PAGEPROC_TARGET} ${FENDRAKE_PAGEPROC} ${FENDRAKE_WEBVIEW2_LOADER_DLL}
  COMMENT "Compressing the web view's loader DLL" VERBATIM)
configure_file(${webview2_dir}/loader_bytes.S.in webview2_loader_bytes.S @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/webview2_loader_bytes.S PROPERTIES
  OBJECT_DEPENDS "${FENDRAKE_WEBVIEW2_LOADER_PACKED}")

add_library(fendrake_shell STATIC ${FENDRAKE_SHELL_CORE_SOURCES}
  ${webview2_dir}/webview.cpp ${webview2_dir}/dispatcher.cpp
  ${webview2_dir}/loader.cpp ${webview2_dir}/carried_loader.cpp ${webview2_dir}/missing_runtime.cpp
  ${webview2_dir}/open_address.cpp ${webview2_dir}/taskbar.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/webview2_loader_bytes.S ${FENDRAKE_WEBVIEW2_LOADER_PACKED})
target_include_directories(fendrake_shell PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/shell_generated)
# The SDK's header is not this project's code: no warnings from it.
target_include_directories(fendrake_shell SYSTEM PRIVATE ${webview2_dir}/include
  ${FENDRAKE_WEBVIEW2_INCLUDE})
target_link_libraries(fendrake_shell
  PUBLIC fendrake_shell_rules fendrake_text fendrake_platform nlohmann_json::nlohmann_json fendrake_brotlidec
         Threads::Threads
  PRIVATE fendrake_win32_window fendrake_webview2_requests ole32 uuid shlwapi shell32 user32)
