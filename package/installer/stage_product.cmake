# Lays out the demo product for the installer: the product executable and
# 93 data files in six subfolders, 94 files in 7 folders in all (the install
# folder included), whose sizes add up to exactly TOTAL_BYTES. Writes the
# installer's file lists beside them:
#   install-files.nsh    SetOutPath and File lines, the executable last
#   uninstall-files.nsh  Delete lines for each file, then RMDir for each
#                        subfolder, deepest first (never recursive, so files
#                        the user added keep their folders)
#
#   cmake -DPRODUCT_EXE=<exe> -DSTAGE_DIR=<folder> -DTOTAL_BYTES=<n> -P stage_product.cmake
foreach(required PRODUCT_EXE STAGE_DIR TOTAL_BYTES)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "stage_product.cmake: ${required} is not set")
  endif()
endforeach()

# The same layout as the POSIX stand-in package (tests/standins/product_layout.cpp).
set(folders resources resources/images resources/sounds locales plugins data)
set(data_file_count 93)

file(SIZE "${PRODUCT_EXE}" exe_bytes)
math(EXPR data_bytes "${TOTAL_BYTES} - ${exe_bytes}")
if(data_bytes LESS data_file_count)
  message(FATAL_ERROR "The demo product's size setting (${TOTAL_BYTES} bytes) leaves no room "
                      "for its data files beside its ${exe_bytes}-byte executable")
endif()

set(files_dir "${STAGE_DIR}/files")
file(REMOVE_RECURSE "${files_dir}")
foreach(folder IN LISTS folders)
  file(MAKE_DIRECTORY "${files_dir}/${folder}")
endforeach()

# Sizes spread by a weight of 1 to 11 so files differ like real ones do.
set(total_weight 0)
math(EXPR last "${data_file_count} - 1")
foreach(i RANGE ${last})
  math(EXPR weight "1 + (${i} * 37 + 5) % 11")
  math(EXPR total_weight "${total_weight} + ${weight}")
endforeach()

set(install_lines "")
set(uninstall_lines "")
set(given 0)
foreach(folder IN LISTS folders)
  set(lines_${folder} "")
endforeach()
foreach(i RANGE ${last})
  math(EXPR weight "1 + (${i} * 37 + 5) % 11")
  # Whole part and remainder apart, so that no product overflows.
  math(EXPR size "${data_bytes} / ${total_weight} * ${weight} + ${data_bytes} % ${total_weight} * ${weight} / ${total_weight}")
  if(i EQUAL last)
    math(EXPR size "${data_bytes} - ${given}")
  endif()
  math(EXPR given "${given} + ${size}")
  math(EXPR number "${i} + 1")
  if(number LESS 10)
    set(number "0${number}")
  endif()
  math(EXPR folder_index "${i} % 6")
  list(GET folders ${folder_index} folder)
  set(relative "${folder}/part-${number}.dat")
  # Letters and digits from a fixed seed: the same bytes on every build, and
  # they compress about as well as a real product's files do.
  string(RANDOM LENGTH ${size} RANDOM_SEED ${number} content)
  file(WRITE "${files_dir}/${relative}" "${content}")
  string(REPLACE "/" "\\" windows_relative "${relative}")
  string(APPEND lines_${folder} "File \"${files_dir}/${relative}\"\n")
  string(APPEND uninstall_lines "Delete \"$INSTDIR\\${windows_relative}\"\n")
endforeach()

foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND install_lines "SetOutPath \"$INSTDIR\\${windows_folder}\"\n${lines_${folder}}")
endforeach()
file(COPY_FILE "${PRODUCT_EXE}" "${files_dir}/Fendrake Tweaks.exe")
string(APPEND install_lines "SetOutPath \"$INSTDIR\"\n")
string(APPEND install_lines "File \"${files_dir}/Fendrake Tweaks.exe\"\n")
string(APPEND uninstall_lines "Delete \"$INSTDIR\\Fendrake Tweaks.exe\"\n")

list(REVERSE folders)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND uninstall_lines "RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()

file(WRITE "${STAGE_DIR}/install-files.nsh" "${install_lines}")
file(WRITE "${STAGE_DIR}/uninstall-files.nsh" "${uninstall_lines}")
