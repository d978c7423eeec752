// What the stand-in package installs: the product executable and the
// uninstaller directly in the install folder, and data files spread over
// six subfolders, so that the product is 94 files whose sizes add up to an
// exact total, and the install, with the uninstaller, 95 files in 7 folders
// (the install folder included).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace product_layout {

// The product's own files: the executable and the data files. The
// uninstaller comes on top, so a complete install is slightly larger than
// the product's size.
inline constexpr std::size_t file_count = 94;
inline constexpr std::size_t data_file_count = file_count - 1;

struct File {
    std::string relative_path; // with "/" separators
    std::uint64_t size;
};

// The subfolders, parents before children.
std::vector<std::string> subfolders();

// The data files in the order they are written, sizes adding up to `bytes`
// and differing from file to file.
std::vector<File> data_files(std::uint64_t bytes);

} // namespace product_layout
