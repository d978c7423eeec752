// The program's own path type, on the rules of the system it is built for.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using platform::NativeString;
using platform::Path;

#ifdef _WIN32
// Gives a literal the character type of the build's native paths, so one table compiles on both
// systems. The argument must be a literal, since the L is pasted onto it.
#define N(text) L##text
// Narrow on Windows too, because it is compared with what path_text returns, not with a native
// string.
const std::string separator = "\\";
#else
#define N(text) text
const std::string separator = "/";
#endif

using platform::PathStyle;

// One path, the rules to read it by, and the two parts expected from it. An empty string means
// that the path has no such part.
struct PathCase {
    PathStyle style;
    const platform::NativeChar* path;
    const platform::NativeChar* parent;
    const platform::NativeChar* file_name;
};

// Both systems' rules, read on every build.
constexpr auto posix = PathStyle::posix;
constexpr auto windows = PathStyle::windows;
// A root is its own parent and has an empty file name, and so has a path that ends in a separator.
// Separators before the last name are dropped unless they belong to the root: "/a//b" gives "/a"
// and "b", but "//a" keeps "//". On Windows "C:a" splits after the colon, as the drive alone is
// the root there.
const PathCase cases[] = {
    {posix, N(""), N(""), N("")},
    {posix, N("a"), N(""), N("a")},
    {posix, N("a/b"), N("a"), N("b")},
    {posix, N("a/b/"), N("a/b"), N("")},
    {posix, N("/"), N("/"), N("")},
    {posix, N("/a"), N("/"), N("a")},
    {posix, N("/a/b"), N("/a"), N("b")},
    {posix, N("/a//b"), N("/a"), N("b")},
    {posix, N("a\\b"), N(""), N("a\\b")}, // a backslash is part of a POSIX name
    {posix, N("//a"), N("//"), N("a")},
    {posix, N("C:"), N(""), N("C:")},
    {windows, N("a/b"), N("a"), N("b")},
    {windows, N("/a"), N("/"), N("a")},
    {windows, N("C:"), N("C:"), N("")},
    {windows, N("C:a"), N("C:"), N("a")},
    {windows, N("C:\\"), N("C:\\"), N("")},
    {windows, N("C:\\a"), N("C:\\"), N("a")},
    {windows, N("c:/a\\b"), N("c:/a"), N("b")},
    {windows, N("\\\\server\\share"), N("\\\\server\\share"), N("")},
    {windows, N("\\\\server\\share\\a"), N("\\\\server\\share\\"), N("a")},
    {windows, N("\\\\server\\share\\a\\b"), N("\\\\server\\share\\a"), N("b")},
    // Device paths: what names the drive, share or volume is the root.
    {windows, N("\\\\?\\C:\\"), N("\\\\?\\C:\\"), N("")},
    {windows, N("\\\\?\\C:\\a"), N("\\\\?\\C:\\"), N("a")},
    {windows, N("\\\\?\\UNC\\server\\share"), N("\\\\?\\UNC\\server\\share"), N("")},
    {windows, N("\\\\?\\unc\\server\\share\\"), N("\\\\?\\unc\\server\\share\\"), N("")},
    {windows, N("\\\\?\\UNC\\server\\share\\a"), N("\\\\?\\UNC\\server\\share\\"), N("a")},
    {windows, N("\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\"),
     N("\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\"), N("")},
    {windows, N("\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\a"),
     N("\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\"), N("a")},
    {windows, N("\\\\.\\PhysicalDrive0"), N("\\\\.\\PhysicalDrive0"), N("")},
    {windows, N("\\\\.\\C:\\a"), N("\\\\.\\C:\\"), N("a")},
    {windows, N("\\\\?\\UNCX\\a"), N("\\\\?\\UNCX\\"), N("a")},
};

TEST(Path, ParentAndFileNameByEitherSystemsRules) {
    for (const PathCase& c : cases) {
        // Names the row and its rules in either failure below, which would otherwise show only the
        // two strings.
        SCOPED_TRACE(std::filesystem::path(c.path).string() +
                     (c.style == windows ? " (Windows)" : " (POSIX)"));
        const Path path(c.path);
        EXPECT_EQ(path.parent(c.style).native(), NativeString(c.parent));
        EXPECT_EQ(path.file_name(c.style).native(), NativeString(c.file_name));
    }
    // The native rules are the default.
    const Path native(N("a/b"));
    EXPECT_EQ(native.parent(), native.parent(platform::native_style));
}

// Having a root is not enough on Windows: "C:Temp" still depends on that drive's current folder,
// and "\Temp" on the current drive. Under POSIX rules only a leading slash counts, so "C:\Temp" is
// relative there.
TEST(Path, AbsoluteOnlyWhereNoCurrentFolderOrDriveCounts) {
    struct Case {
        PathStyle style;
        const platform::NativeChar* path;
        bool absolute;
    };
    const Case absolute_cases[] = {
        {posix, N("/"), true},
        {posix, N("/tmp"), true},
        {posix, N(""), false},
        {posix, N("Temp"), false},
        {posix, N("./Temp"), false},
        {posix, N("C:\\Temp"), false},
        {windows, N("C:\\"), true},
        {windows, N("c:/Temp"), true},
        {windows, N("\\\\server\\share"), true},
        {windows, N("\\\\?\\C:\\Temp"), true},
        {windows, N("//server/share"), true},
        {windows, N(""), false},
        {windows, N("Temp"), false},
        {windows, N(".\\Temp"), false},
        {windows, N("C:"), false},
        {windows, N("C:Temp"), false},
        {windows, N("\\Temp"), false},
        {windows, N("/Temp"), false},
    };
    for (const Case& c : absolute_cases)
        EXPECT_EQ(Path(c.path).is_absolute(c.style), c.absolute)
            << std::filesystem::path(c.path).string()
            << (c.style == windows ? " (Windows)" : " (POSIX)");
}

TEST(Path, JoinsWithOneSeparatorAndReplacesTheFileName) {
#ifdef _WIN32
    // The join adds a separator only where the left side lacks one, and leaves those already there
    // as they are, so "C:/a/" keeps its slashes.
    EXPECT_EQ((Path(N("C:\\a")) / N("b")).native(), N("C:\\a\\b"));
    EXPECT_EQ((Path(N("C:/a/")) / N("b")).native(), N("C:/a/b"));
    // A bare drive gets a separator as well; "C:b" would mean a file in the drive's current
    // folder.
    EXPECT_EQ((Path(N("C:")) / N("b")).native(), N("C:\\b"));
#else
    EXPECT_EQ((Path(N("/a")) / N("b")).native(), N("/a/b"));
    EXPECT_EQ((Path(N("/a/")) / N("b")).native(), N("/a/b"));
    EXPECT_EQ((Path(N("/")) / N("b")).native(), N("/b"));
#endif
    // An empty left side adds no separator, or the relative "b" would turn into a path from the
    // root.
    EXPECT_EQ((Path() / N("b")).native(), N("b"));
    Path grown(N("x"));
    grown /= N("y");
    grown /= platform::text_path("\xC3\xA9"); // é
    // Both appends must put in a separator, and the two UTF-8 bytes of the last name must come
    // back unchanged from the native form.
    EXPECT_EQ(platform::path_text(grown), "x" + separator + "y" + separator + "\xC3\xA9");

    // The separator in the text stays as written: Windows also expects "a/c", where joining onto
    // the parent "a" would give a backslash. With no parent the new name stands alone, and after a
    // trailing separator it fills the empty name.
    EXPECT_EQ(Path(N("a/b")).with_file_name(N("c")).native(), N("a/c"));
    EXPECT_EQ(Path(N("b")).with_file_name(N("c")).native(), N("c"));
    EXPECT_EQ(Path(N("a/")).with_file_name(N("c")).native(), N("a/c"));
}

TEST(Path, CreateFoldersMakesEveryMissingParent) {
    // The process id keeps test programs running at the same time out of each other's folder. Ids
    // are used again, so whatever an earlier run left at this name is cleared first.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("path-test-" + std::to_string(platform::process_id()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const Path deep = Path(root) / N("a") / N("b") / N("c");
    EXPECT_TRUE(platform::create_folders(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep.native()));
    EXPECT_TRUE(platform::create_folders(Path(root) / N("a") / N("b") / N(""))); // already there
    std::ofstream(root / "file") << "x";
    // Success means that a folder is there at the end, so a file at the name fails, and so does a
    // file in the place of a parent.
    EXPECT_FALSE(platform::create_folders(Path(root) / N("file")));
    EXPECT_FALSE(platform::create_folders(Path(root) / N("file") / N("under")));
    // The checks above are EXPECT and not ASSERT, so a failed one still gets here and the folder
    // is removed.
    std::filesystem::remove_all(root);
}

} // namespace
