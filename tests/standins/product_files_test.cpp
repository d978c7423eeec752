/*
 * Checks the two things the demo product is built from: the plan of its data files and the version
 * field in its bytes. The version tests write fields with make_field and read them back with the
 * other functions, which holds writer and reader to one format.
 */
#include "product_layout.h"
#include "product_version.h"
#include "standin_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <unistd.h>

namespace {

TEST(ProductLayout, DataFilesFillTheGivenSizeExactlyInSixSubfolders) {
    const auto folders = product_layout::subfolders();
    ASSERT_EQ(folders.size(), 6u); // with the install folder: 7 folders
    const std::set<std::string> known(folders.begin(), folders.end());
    // 91 bytes are fewer than the 93 files: the weights add up to 565, so each share rounds down
    // to 0 or 1, and the last file takes the 49 bytes left over.
    for (const std::uint64_t bytes : {0ull, 91ull, 50331648ull - 467288ull, 505565303ull}) {
        const auto files = product_layout::data_files(bytes);
        ASSERT_EQ(files.size(), product_layout::data_file_count);
        std::uint64_t total = 0;
        std::set<std::string> paths, used;
        for (const auto& file : files) {
            total += file.size;
            paths.insert(file.relative_path);
            // Cut at the last slash, so a file in resources/images does not count for resources.
            const std::string folder = file.relative_path.substr(0, file.relative_path.rfind('/'));
            EXPECT_TRUE(known.contains(folder)) << file.relative_path;
            used.insert(folder);
        }
        EXPECT_EQ(total, bytes);
        EXPECT_EQ(paths.size(), files.size());
        EXPECT_EQ(used.size(), folders.size());
    }
}

TEST(ProductVersion, FoundBehindTheFirstMarkerWithAWholeField) {
    const std::string marker(standin::version_marker);
    const std::string field = product_version::make_field("2.9.0.0");
    ASSERT_EQ(field.size(), standin::version_field_size);

    // The literal is split after \x7F because a hex escape swallows the hex digits behind it, and
    // E is one. The second marker, with 9.9, shows that the first one wins.
    const std::string bytes = "\x7F"
                              "ELF..." +
                              marker + field + "..." + marker + product_version::make_field("9.9");
    const auto offset = product_version::field_offset(bytes);
    ASSERT_TRUE(offset);
    EXPECT_EQ(product_version::field_text(std::string_view(bytes).substr(*offset)), "2.9.0.0");

    EXPECT_FALSE(product_version::field_offset("no marker here"));
    EXPECT_FALSE(product_version::field_offset(marker + field.substr(1))); // field cut short
    // 40 characters are cut to the field's 32; with no room for a NUL, the whole field is the
    // version.
    EXPECT_EQ(product_version::field_text(product_version::make_field(std::string(40, '7'))),
              std::string(32, '7'));
    EXPECT_EQ(product_version::field_text(product_version::make_field("")), "");
}

TEST(ProductVersion, ReadFromFile) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("product-version-test-" + std::to_string(::getpid()));
    EXPECT_FALSE(product_version::read_from_file(file)); // missing
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // file is read.
    std::ofstream(file, std::ios::binary)
        << "MZ" << standin::version_marker << product_version::make_field("2.8.4");
    EXPECT_EQ(product_version::read_from_file(file), "2.8.4");
    // Opening the file truncates it, so the earlier marker is gone.
    std::ofstream(file, std::ios::binary) << "no version resource";
    EXPECT_EQ(product_version::read_from_file(file), "");
    EXPECT_EQ(product_version::read_from_file(file.parent_path()), "");
    std::filesystem::remove(file);
}

} // namespace
