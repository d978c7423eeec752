# Cross build for 64-bit Windows with Debian's mingw-w64 g++ (POSIX threads,
# so that std::thread and friends work). The C and C++ runtimes and winpthread
# are linked statically, so the program imports only system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FENDRAKE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FENDRAKE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FENDRAKE_MINGW_PREFIX}-g++-posix)
set(CMAKE_ASM_COMPILER ${FENDRAKE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${FENDRAKE_MINGW_PREFIX}-windres)
set(CMAKE_AR ${FENDRAKE_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${FENDRAKE_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${FENDRAKE_MINGW_PREFIX}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${FENDRAKE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Unicode Win32 API throughout; Windows 8 and later (SetDefaultDllDirectories,
# PROC_THREAD_ATTRIBUTE_HANDLE_LIST).
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0602)
# Unused functions and data are dropped, which keeps the program small.
add_compile_options(-ffunction-sections -fdata-sections)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")

# Test programs run under Wine.
find_program(FENDRAKE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(FENDRAKE_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(FENDRAKE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FENDRAKE_WINE})
endif()
# What every Wine test runs under: the Debian loader has no preloader to keep
# Windows' fixed addresses free, so with address randomisation on, its heap
# now and then lands on the shared user data at 0x7ffe0000 and the process
# dies before its first instruction ("failed to map the shared user data",
# status 1 and silent under WINEDEBUG=-all; a child started then fails with
# ERROR_INTERNAL_ERROR). With randomisation off the layout is the same every
# time, with the heap far below it. Wine's own child processes inherit this.
find_program(FENDRAKE_SETARCH setarch)
if(FENDRAKE_SETARCH)
  set(FENDRAKE_WINE_LAUNCHER ${FENDRAKE_SETARCH} -R)
endif()
