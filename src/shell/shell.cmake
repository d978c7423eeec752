# The web-view shell, included from src/CMakeLists.txt.
#   FENDRAKE_SHELL_CORE_SOURCES  what every backend shares (no GLib, no GTK,
#                                no Win32), compiled into each backend's library
#   fendrake_shell               the shared part with the backend this build
#                                draws its window with
# The program links fendrake_shell and an asset table (fendrake_assets); the
# window tier's probe links the same shell with a table of its own.
set(shell_dir ${CMAKE_CURRENT_SOURCE_DIR}/shell)

# The injected script's text, read from shell.js when the build is configured.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shell_dir}/shell.js)
file(READ ${shell_dir}/shell.js FENDRAKE_SHELL_JS)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/shell_generated/shell_js.inc
  CONTENT "R\"SHELLJS(@FENDRAKE_SHELL_JS@)SHELLJS\"\n" @ONLY)

# The rules for the web view's addresses and the headers of the shell's
# answers: pure, so the unit tiers test them on every build.
add_library(fendrake_shell_rules STATIC ${shell_dir}/origin.cpp ${shell_dir}/response_headers.cpp)
target_include_directories(fendrake_shell_rules PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(fendrake_shell_rules PUBLIC fendrake_text)

set(FENDRAKE_SHELL_CORE_SOURCES
  ${shell_dir}/allowed_operations.cpp ${shell_dir}/address.cpp ${shell_dir}/core.cpp
  ${shell_dir}/messages.cpp ${shell_dir}/page_script.cpp ${shell_dir}/policy.cpp
  ${shell_dir}/serve.cpp ${shell_dir}/unpack.cpp)

# The WebView2 backend's pure part (its header text): built on every platform
# so that the unit tier tests it everywhere.
add_library(fendrake_webview2_requests STATIC ${shell_dir}/webview2/requests.cpp)
target_link_libraries(fendrake_webview2_requests PUBLIC fendrake_shell_rules)

if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)

  pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  set(FENDRAKE_ICON_32 ${PROJECT_SOURCE_DIR}/icons/32x32.png)
  set(FENDRAKE_ICON_128 ${PROJECT_SOURCE_DIR}/icons/128x128.png)
  configure_file(${shell_dir}/gtk/icon_bytes.S.in icon_bytes.S @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/icon_bytes.S PROPERTIES
    OBJECT_DEPENDS "${FENDRAKE_ICON_32};${FENDRAKE_ICON_128}")
  add_library(fendrake_shell STATIC ${FENDRAKE_SHELL_CORE_SOURCES}
    ${shell_dir}/gtk/window.cpp ${shell_dir}/gtk/serving.cpp ${shell_dir}/gtk/open_address.cpp
    ${shell_dir}/gtk/look.cpp ${shell_dir}/gtk/rendering.cpp ${shell_dir}/gtk/taskbar.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/icon_bytes.S)
  target_include_directories(fendrake_shell PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
    PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/shell_generated)
  target_link_libraries(fendrake_shell PUBLIC fendrake_shell_rules fendrake_text fendrake_platform nlohmann_json::nlohmann_json
    PkgConfig::BROTLIDEC Threads::Threads PRIVATE PkgConfig::WEBKITGTK)
else()
  include(${shell_dir}/webview2/webview2.cmake)
endif()
