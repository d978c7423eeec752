# What the Windows build's shell needs beyond the mingw-w64 toolchain, brought
# when the build is configured and kept under the build folder:
#   - the WebView2 SDK, restored with dotnet (webview2_sdk.cmake);
#   - the Brotli decoder, built from Debian's source package (Debian ships
#     Brotli's library for Linux only) without its dictionary, as
#     fendrake_brotlidec;
#   - nlohmann/json, header-only, from Debian's package, seen through a folder
#     of its own so that no other Linux header reaches the cross compiler.
include(${CMAKE_CURRENT_LIST_DIR}/webview2_sdk.cmake)

set(deps_dir ${CMAKE_BINARY_DIR}/windows-deps)

# Brotli's decoder, from Debian's maintained source package (brotli_sources.cmake),
# without its built-in dictionary (BROTLI_EXTERNAL_DICTIONARY_DATA: about 120 KB
# less). The page tool compresses every file the program carries into a stream
# that decodes without it and checks each (tools/pageproc/compress.cpp); a
# stream that needed it would fail to decode cleanly (the dictionary is not set).
include(${CMAKE_CURRENT_LIST_DIR}/brotli_sources.cmake)
set(brotli_c ${FENDRAKE_BROTLI_C})
add_library(fendrake_brotlidec STATIC
  ${brotli_c}/common/constants.c ${brotli_c}/common/context.c ${brotli_c}/common/dictionary.c
  ${brotli_c}/common/platform.c ${brotli_c}/common/transform.c
  ${brotli_c}/dec/bit_reader.c ${brotli_c}/dec/decode.c ${brotli_c}/dec/huffman.c
  ${brotli_c}/dec/state.c)
target_include_directories(fendrake_brotlidec SYSTEM PUBLIC ${brotli_c}/include)
target_compile_definitions(fendrake_brotlidec PRIVATE BROTLI_EXTERNAL_DICTIONARY_DATA)
target_compile_options(fendrake_brotlidec PRIVATE -w) # not this project's code

# nlohmann/json: a config package that points at a folder holding only it.
# Built without exceptions (JSON_NOEXCEPTION: a throw would end the program):
# the program parses without them and writes with invalid text replaced, so
# no call throws, and nothing catches a JSON exception; about 10 KB less.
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
  "    INTERFACE_INCLUDE_DIRECTORIES ${deps_dir}/json/include\n"
  "    INTERFACE_COMPILE_DEFINITIONS JSON_NOEXCEPTION)\n"
  "endif()\n")
file(WRITE ${deps_dir}/json/nlohmann_jsonConfigVersion.cmake
  "set(PACKAGE_VERSION 3)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
set(nlohmann_json_DIR ${deps_dir}/json CACHE PATH "" FORCE)
