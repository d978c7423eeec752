# The same sources give the same bytes, whichever folder they are built in and
# whenever: included for the Windows build, whose outputs ship.
#   - no build paths in the objects: the source and build folders are written
#     as "." and "build" wherever the compiler would record them (__FILE__ in
#     assertion texts, debug information before it is stripped);
#   - no link time stamp in the PE header;
#   - tools that stamp their outputs with the time read SOURCE_DATE_EPOCH,
#     which the build sets to the time of the last commit (or 0 outside Git).
# The build folder usually lies inside the source folder: GCC tries the maps
# from the last one given, so the more specific one goes last.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
add_link_options(-Wl,--no-insert-timestamp)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    set(epoch 0)
  endif()
endif()
# Kept in the cache so that a rebuild elsewhere can take the same value.
set(FENDRAKE_SOURCE_DATE_EPOCH ${epoch} CACHE INTERNAL "SOURCE_DATE_EPOCH of this build")
