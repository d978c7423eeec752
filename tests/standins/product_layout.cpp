#include "product_layout.h"

#include <array>
#include <numeric>

namespace product_layout {
namespace {

constexpr std::array<const char*, 6> folders = {"resources", "resources/images", "resources/sounds",
                                                "locales",   "plugins",          "data"};

// A spread of relative sizes, 1 to 11, so files differ like real ones do.
std::uint64_t weight(std::size_t i) {
    return 1 + (i * 37 + 5) % 11;
}

} // namespace

std::vector<std::string> subfolders() {
    return {folders.begin(), folders.end()};
}

std::vector<File> data_files(std::uint64_t bytes) {
    std::uint64_t total_weight = 0;
    for (std::size_t i = 0; i < data_file_count; ++i)
        total_weight += weight(i);
    std::vector<File> files;
    std::uint64_t given = 0;
    for (std::size_t i = 0; i < data_file_count; ++i) {
        // Whole part and remainder apart, so that no product overflows.
        std::uint64_t size =
            bytes / total_weight * weight(i) + bytes % total_weight * weight(i) / total_weight;
        if (i + 1 == data_file_count)
            size = bytes - given; // the last file takes what rounding left
        given += size;
        const std::string number = (i < 9 ? "0" : "") + std::to_string(i + 1);
        files.push_back(
            {std::string(folders[i % folders.size()]) + "/part-" + number + ".dat", size});
    }
    return files;
}

} // namespace product_layout
