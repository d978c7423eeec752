# The Windows build parses windows.h and the standard headers of the platform's
# interface once, as the platform library's precompiled header, which every
# other C++ target of the project reuses: they were most of a Win32 file's
# compile time (about 2 of its 2.5 CPU-seconds). The objects are byte for byte
# those compiled without it. Included at the end of the top-level
# CMakeLists.txt, once every target exists.
#
# Only system headers go in, so a file that forgets one of the project's own
# headers still fails to compile here. Targets from outside the source tree
# (GoogleTest) keep their own includes, and C targets (the Brotli decoder)
# have none.
target_precompile_headers(fendrake_platform PRIVATE
  <windows.h> <algorithm> <chrono> <cstddef> <cstdint> <expected> <functional> <optional>
  <span> <string> <string_view> <utility> <vector>)

function(fendrake_reuse_precompiled_headers directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(sources ${target} SOURCES)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$"
       AND sources MATCHES "\\.cpp(;|$)" AND NOT target STREQUAL fendrake_platform)
      target_precompile_headers(${target} REUSE_FROM fendrake_platform)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdirectory}" inside)
    if(inside)
      fendrake_reuse_precompiled_headers(${subdirectory})
    endif()
  endforeach()
endfunction()
fendrake_reuse_precompiled_headers(${PROJECT_SOURCE_DIR})
