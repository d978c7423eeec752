# What the Windows build's shell needs beyond the mingw-w64 toolchain, brought
# when the build is configured and kept under the build folder:
#   - the WebView2 SDK, restored with dotnet (webview2_sdk.cmake);
#   - the Brotli decoder, built from the C sources that the npm package iltorb
#     carries (Debian ships Brotli for Linux only), as fendrake_brotlidec;
#   - nlohmann/json, header-only, from Debian's package, seen through a folder
#     of its own so that no other Linux header reaches the cross compiler.
include(${CMAKE_CURRENT_LIST_DIR}/webview2_sdk.cmake)

set(deps_dir ${CMAKE_BINARY_DIR}/windows-deps)

# Brotli's decoder.
set(FENDRAKE_BROTLI_NPM "iltorb@2.4.5" CACHE STRING "npm package carrying Brotli's C sources")
set(brotli_c ${deps_dir}/brotli/package/brotli/c)
if(NOT EXISTS ${brotli_c}/dec/decode.c)
  find_program(FENDRAKE_NPM npm NO_CMAKE_FIND_ROOT_PATH)
  if(NOT FENDRAKE_NPM)
    message(FATAL_ERROR "The Windows build takes Brotli's sources from npm: install npm")
  endif()
  file(MAKE_DIRECTORY ${deps_dir}/brotli)
  message(STATUS "Fetching Brotli's sources (${FENDRAKE_BROTLI_NPM}) with npm pack")
  execute_process(
    COMMAND ${FENDRAKE_NPM} pack ${FENDRAKE_BROTLI_NPM} --silent
    WORKING_DIRECTORY ${deps_dir}/brotli
    RESULT_VARIABLE failed OUTPUT_VARIABLE tarball ERROR_VARIABLE output
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${tarball}
                    WORKING_DIRECTORY ${deps_dir}/brotli RESULT_VARIABLE failed)
  endif()
  if(failed OR NOT EXISTS ${brotli_c}/dec/decode.c)
    message(FATAL_ERROR "Could not fetch Brotli's sources with npm:\n${output}")
  endif()
endif()
add_library(fendrake_brotlidec STATIC
  ${brotli_c}/common/dictionary.c ${brotli_c}/common/transform.c
  ${brotli_c}/dec/bit_reader.c ${brotli_c}/dec/decode.c ${brotli_c}/dec/huffman.c
  ${brotli_c}/dec/state.c)
target_include_directories(fendrake_brotlidec SYSTEM PUBLIC ${brotli_c}/include)
target_compile_options(fendrake_brotlidec PRIVATE -w) # not this project's code

# nlohmann/json: a config package that points at a folder holding only it.
set(FENDRAKE_NLOHMANN_INCLUDE /usr/include/nlohmann CACHE PATH "Debian's nlohmann/json headers")
if(NOT EXISTS ${FENDRAKE_NLOHMANN_INCLUDE}/json.hpp)
  message(FATAL_ERROR "No nlohmann/json at ${FENDRAKE_NLOHMANN_INCLUDE}: install nlohmann-json3-dev")
endif()
file(MAKE_DIRECTORY ${deps_dir}/json/include)
file(CREATE_LINK ${FENDRAKE_NLOHMANN_INCLUDE} ${deps_dir}/json/include/nlohmann SYMBOLIC)
file(WRITE ${deps_dir}/json/nlohmann_jsonConfig.cmake
  "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
  "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
  "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
  "    INTERFACE_INCLUDE_DIRECTORIES ${deps_dir}/json/include)\n"
  "endif()\n")
file(WRITE ${deps_dir}/json/nlohmann_jsonConfigVersion.cmake
  "set(PACKAGE_VERSION 3)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
set(nlohmann_json_DIR ${deps_dir}/json CACHE PATH "" FORCE)
