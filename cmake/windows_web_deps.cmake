# What the Windows build's shell needs beyond the mingw-w64 toolchain, brought
# when the build is configured and kept under the build folder:
#   - the WebView2 SDK, restored with dotnet (webview2_sdk.cmake);
#   - the Brotli decoder, built from Debian's source package (Debian ships
#     Brotli's library for Linux only), as fendrake_brotlidec;
#   - nlohmann/json, header-only, from Debian's package, seen through a folder
#     of its own so that no other Linux header reaches the cross compiler.
include(${CMAKE_CURRENT_LIST_DIR}/webview2_sdk.cmake)

set(deps_dir ${CMAKE_BINARY_DIR}/windows-deps)

# Brotli's decoder, from Debian's maintained source package: the same release
# the Linux build links from Debian's binary package. apt fetches it and checks
# it against the archive's signed index (the keyring the machine already
# trusts), with a list, state and cache of its own under this folder, so that
# the machine's apt configuration is not changed. The archive is the one the
# machine's apt is set up with: its deb entry for the suite, in whatever form
# apt reads it (sources.list, .list or deb822 .sources files), taken through
# apt itself and written as a deb-src line in the private list.
set(FENDRAKE_BROTLI_DEBIAN_VERSION "1.0.9-2" CACHE STRING "Debian source package of Brotli's decoder")
set(FENDRAKE_DEBIAN_MIRROR "" CACHE STRING
    "Debian archive for source packages (empty: the one of the machine's apt sources for the suite)")
set(FENDRAKE_DEBIAN_SUITE "bookworm" CACHE STRING "Debian suite holding the Brotli source package")
set(FENDRAKE_DEBIAN_KEYRING /usr/share/keyrings/debian-archive-keyring.gpg
    CACHE FILEPATH "Keyring that signs the Debian archive")
# Debian's version without its epoch and revision names the unpacked folder.
string(REGEX REPLACE "^[0-9]+:|-[^-]*$" "" brotli_upstream "${FENDRAKE_BROTLI_DEBIAN_VERSION}")
set(brotli_dir ${deps_dir}/brotli/${FENDRAKE_BROTLI_DEBIAN_VERSION})
set(brotli_c ${brotli_dir}/brotli-${brotli_upstream}/c)
if(NOT EXISTS ${brotli_c}/dec/decode.c)
  find_program(FENDRAKE_APT_GET apt-get NO_CMAKE_FIND_ROOT_PATH)
  find_program(FENDRAKE_DPKG_SOURCE dpkg-source NO_CMAKE_FIND_ROOT_PATH)
  if(NOT FENDRAKE_APT_GET OR NOT FENDRAKE_DPKG_SOURCE)
    message(FATAL_ERROR "The Windows build takes Brotli's sources from Debian with apt-get source: "
                        "install dpkg-dev")
  endif()
  if(NOT EXISTS ${FENDRAKE_DEBIAN_KEYRING})
    message(FATAL_ERROR "No Debian archive keyring at ${FENDRAKE_DEBIAN_KEYRING}: install debian-archive-keyring")
  endif()
  set(archive "${FENDRAKE_DEBIAN_MIRROR}")
  if(NOT archive)
    execute_process(
      COMMAND ${FENDRAKE_APT_GET} indextargets --no-release-info
              --format "$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)"
      OUTPUT_VARIABLE targets ERROR_VARIABLE errors)
    string(REPLACE "\n" ";" targets "${targets}")
    list(REMOVE_DUPLICATES targets)
    foreach(target IN LISTS targets)
      if(target MATCHES "^deb ([^ ]+) ${FENDRAKE_DEBIAN_SUITE} main$")
        set(archive ${CMAKE_MATCH_1})
        break()
      endif()
    endforeach()
    if(NOT archive)
      list(JOIN targets "\n  " found)
      if(NOT found)
        set(found "none")
      endif()
      message(FATAL_ERROR
        "The Windows build takes Brotli's sources from the Debian archive this machine's apt is set up "
        "with, but apt's sources (/etc/apt/sources.list, /etc/apt/sources.list.d/) have no deb entry for "
        "${FENDRAKE_DEBIAN_SUITE} main. Add one, or set FENDRAKE_DEBIAN_MIRROR to the archive's address. "
        "The entries apt has (type, archive, suite, component):\n  ${found}\n${errors}")
    endif()
  endif()
  message(STATUS "Debian archive for Brotli's sources: ${archive}")
  set(apt ${deps_dir}/brotli/apt)
  file(REMOVE_RECURSE ${apt} ${brotli_dir})
  file(MAKE_DIRECTORY ${apt}/sources.list.d ${apt}/state/lists/partial ${apt}/cache/archives/partial
       ${brotli_dir})
  file(WRITE ${apt}/sources.list
       "deb-src [signed-by=${FENDRAKE_DEBIAN_KEYRING}] ${archive} ${FENDRAKE_DEBIAN_SUITE} main\n")
  set(apt_options -q -o Dir::Etc::sourcelist=${apt}/sources.list -o Dir::Etc::sourceparts=${apt}/sources.list.d
      -o Dir::State=${apt}/state -o Dir::Cache=${apt}/cache)
  message(STATUS "Fetching Brotli's sources (Debian's brotli ${FENDRAKE_BROTLI_DEBIAN_VERSION}) with apt-get source")
  execute_process(COMMAND ${FENDRAKE_APT_GET} ${apt_options} update
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT failed)
    execute_process(
      COMMAND ${FENDRAKE_APT_GET} ${apt_options} source --only-source brotli=${FENDRAKE_BROTLI_DEBIAN_VERSION}
      WORKING_DIRECTORY ${brotli_dir} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  if(failed OR NOT EXISTS ${brotli_c}/dec/decode.c)
    file(REMOVE_RECURSE ${brotli_dir})
    message(FATAL_ERROR "Could not fetch Brotli's sources with apt-get source:\n${output}")
  endif()
  file(REMOVE_RECURSE ${apt}) # the index served its purpose
endif()
add_library(fendrake_brotlidec STATIC
  ${brotli_c}/common/constants.c ${brotli_c}/common/context.c ${brotli_c}/common/dictionary.c
  ${brotli_c}/common/platform.c ${brotli_c}/common/transform.c
  ${brotli_c}/dec/bit_reader.c ${brotli_c}/dec/decode.c ${brotli_c}/dec/huffman.c
  ${brotli_c}/dec/state.c)
target_include_directories(fendrake_brotlidec SYSTEM PUBLIC ${brotli_c}/include)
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
