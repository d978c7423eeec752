// The program's own path type, on the rules of the system it is built for.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using platform::NativeString;
using platform::Path;

#ifdef _WIN32
#define N(text) L##text
const std::string separator = "\\";
#else
#define N(text) text
const std::string separator = "/";
#endif

struct PathCase {
    const platform::NativeChar* path;
    const platform::NativeChar* parent;
    const platform::NativeChar* file_name;
};

const PathCase cases[] = {
    {N(""), N(""), N("")},
    {N("a"), N(""), N("a")},
    {N("a/b"), N("a"), N("b")},
    {N("a/b/"), N("a/b"), N("")},
    {N("/"), N("/"), N("")},
    {N("/a"), N("/"), N("a")},
    {N("/a/b"), N("/a"), N("b")},
    {N("/a//b"), N("/a"), N("b")},
#ifdef _WIN32
    {N("C:"), N("C:"), N("")},
    {N("C:a"), N("C:"), N("a")},
    {N("C:\\"), N("C:\\"), N("")},
    {N("C:\\a"), N("C:\\"), N("a")},
    {N("c:/a\\b"), N("c:/a"), N("b")},
    {N("\\\\server\\share"), N("\\\\server\\share"), N("")},
    {N("\\\\server\\share\\a"), N("\\\\server\\share\\"), N("a")},
    {N("\\\\server\\share\\a\\b"), N("\\\\server\\share\\a"), N("b")},
#else
    {N("a\\b"), N(""), N("a\\b")}, // a backslash is part of a POSIX name
    {N("//a"), N("//"), N("a")},
#endif
};

TEST(Path, ParentAndFileName) {
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::filesystem::path(c.path).string());
        const Path path(c.path);
        EXPECT_EQ(path.parent().native(), NativeString(c.parent));
        EXPECT_EQ(path.file_name().native(), NativeString(c.file_name));
    }
}

TEST(Path, JoinsWithOneSeparatorAndReplacesTheFileName) {
#ifdef _WIN32
    EXPECT_EQ((Path(N("C:\\a")) / N("b")).native(), N("C:\\a\\b"));
    EXPECT_EQ((Path(N("C:/a/")) / N("b")).native(), N("C:/a/b"));
    EXPECT_EQ((Path(N("C:")) / N("b")).native(), N("C:\\b"));
#else
    EXPECT_EQ((Path(N("/a")) / N("b")).native(), N("/a/b"));
    EXPECT_EQ((Path(N("/a/")) / N("b")).native(), N("/a/b"));
    EXPECT_EQ((Path(N("/")) / N("b")).native(), N("/b"));
#endif
    EXPECT_EQ((Path() / N("b")).native(), N("b"));
    Path grown(N("x"));
    grown /= N("y");
    grown /= platform::text_path("\xC3\xA9"); // é
    EXPECT_EQ(platform::path_text(grown), "x" + separator + "y" + separator + "\xC3\xA9");

    EXPECT_EQ(Path(N("a/b")).with_file_name(N("c")).native(), N("a/c"));
    EXPECT_EQ(Path(N("b")).with_file_name(N("c")).native(), N("c"));
    EXPECT_EQ(Path(N("a/")).with_file_name(N("c")).native(), N("a/c"));
}

TEST(Path, CreateFoldersMakesEveryMissingParent) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("path-test-" + std::to_string(platform::process_id()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const Path deep = Path(root) / N("a") / N("b") / N("c");
    EXPECT_TRUE(platform::create_folders(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep.native()));
    EXPECT_TRUE(platform::create_folders(Path(root) / N("a") / N("b") / N(""))); // already there
    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(platform::create_folders(Path(root) / N("file")));
    EXPECT_FALSE(platform::create_folders(Path(root) / N("file") / N("under")));
    std::filesystem::remove_all(root);
}

} // namespace
