# Brotli's C sources, from Debian's maintained source package: the same release
# the Linux program links from Debian's binary package. The Windows build makes
# its decoder from them, and the page tool (tools/pageproc) its encoder and the
# decoder that checks each stream. Fetched once for every build of this source
# tree, into build/deps/brotli/ (a lock keeps two configures from fetching at
# once), and named to the includer as FENDRAKE_BROTLI_C (the sources' c/
# folder); an includer may name the folder itself (the page tool's host build
# in a cross build is given the outer build's). apt fetches it and checks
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
get_filename_component(brotli_root ${CMAKE_CURRENT_LIST_DIR}/../build/deps/brotli ABSOLUTE)
set(brotli_dir ${brotli_root}/${FENDRAKE_BROTLI_DEBIAN_VERSION})
set(brotli_c ${brotli_dir}/brotli-${brotli_upstream}/c)
if(FENDRAKE_BROTLI_C AND EXISTS ${FENDRAKE_BROTLI_C}/dec/decode.c)
  set(brotli_c ${FENDRAKE_BROTLI_C})
endif()
if(NOT EXISTS ${brotli_c}/dec/decode.c)
  file(MAKE_DIRECTORY ${brotli_root})
  file(LOCK ${brotli_root}/fetch.lock GUARD FILE TIMEOUT 600)
endif()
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
  set(apt ${brotli_root}/apt)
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
set(FENDRAKE_BROTLI_C ${brotli_c})
