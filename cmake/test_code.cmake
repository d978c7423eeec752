# How test code is compiled (the test programs and the stand-ins); included
# by tests/ and tests/standins/ for their folders. The program under test
# keeps the build type's flags, and in the Windows build one file per
# translation unit (the Linux presets batch all code).

# A batch of files per translation unit: test files are small, and most of
# each one's compile time went to the same headers.
set(CMAKE_UNITY_BUILD ON)
# GCC takes the batched files for headers and would warn of every fixture in
# an anonymous namespace, which is right in a file of its own.
add_compile_options(-Wno-subobject-linkage)

# Without optimisation on Linux, which halves the compile time. (Not in the
# cross build: there it saves nothing, and mingw-w64's static libstdc++ clashes
# with what -O0 leaves out of line.)
if(NOT WIN32)
  add_compile_options(-O0)
endif()
