// The platform layer's contract, one test for both systems' halves (built on
// Linux and, under Wine, for Windows) against the real file system, so that
// a half that drifts from the other fails here. What only one system has
// (file size limits, share modes, 8.3 names, processes) is tested beside its
// half.
#include "platform/platform.h"
#include "unit/contract/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace {

using contract::bytes_of;
using contract::get;
using contract::Link;
using contract::put;
using contract::Scratch;
namespace fs = std::filesystem;

// Counts the direct entries only. The tests use it to show that no extra file was left in a
// folder.
std::size_t entries_in(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

// Files elsewhere that links inside a tree point at; they must survive.
struct Outside {
    // The two files hold 1 and 2 bytes. The folder size test depends on that sum of 3.
    explicit Outside(const fs::path& root) : folder(root / "outside") {
        fs::create_directories(folder / "sub");
        put(folder / "keep1", "1");
        put(folder / "sub" / "keep2", "22");
    }
    // get returns an empty string for a file it cannot open, so a deleted file fails these
    // comparisons just as a changed one does.
    void expect_intact() const {
        EXPECT_EQ(get(folder / "keep1"), "1");
        EXPECT_EQ(get(folder / "sub" / "keep2"), "22");
    }
    fs::path folder;
};

} // namespace

TEST(PlatformContract, WriteHeldWritesEveryByteAndReplacesWhatWasThere) {
    Scratch dir;
    std::string big(3'000'000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 251);
    const fs::path file = dir / "package.exe";
    put(file, std::string(4'000'000, 'o'));
    {
        const auto held = platform::write_held(file, bytes_of(big));
        ASSERT_TRUE(held);
        EXPECT_EQ(get(file), big);
        // The written package is started next.
        EXPECT_TRUE(contract::runnable(file));
    }
    {
        const auto held = platform::write_held(file, {});
        ASSERT_TRUE(held);
        EXPECT_EQ(fs::file_size(file), 0u);
    }
    EXPECT_FALSE(platform::write_held(dir / "missing" / "f", bytes_of("x")));
    // A folder at the name stays, and nothing is written.
    fs::create_directories(dir / "folder.exe" / "inside");
    EXPECT_FALSE(platform::write_held(dir / "folder.exe", bytes_of("x")));
    EXPECT_TRUE(fs::is_directory(dir / "folder.exe" / "inside"));
}

TEST(PlatformContract, WriteHeldReplacesALinkAtTheNameAndNeverWritesThrough) {
    Scratch dir;
    fs::create_directories(dir / "target");
    put(dir / "target" / "inside.txt", "keep");
    const fs::path name = dir / "package.exe";
    const Link link = contract::link_folder(name, dir / "target");
    ASSERT_NE(link, Link::none);
    if (link == Link::wine_unix_link) {
        // Wine cannot remove it, so the write is refused.
        EXPECT_FALSE(platform::write_held(name, bytes_of("new bytes")));
    } else {
        EXPECT_TRUE(platform::write_held(name, bytes_of("new bytes")));
        EXPECT_EQ(get(name), "new bytes");
        EXPECT_FALSE(fs::is_symlink(name));
    }
    EXPECT_EQ(get(dir / "target" / "inside.txt"), "keep");
    EXPECT_EQ(entries_in(dir / "target"), 1u);
}

// A hard link planted at a name the program writes or deletes: the file
// behind it keeps its bytes and its read-only attribute, whatever happens to
// the name.
TEST(PlatformContract, NothingIsWrittenOrChangedThroughAHardLink) {
    Scratch dir;
    fs::create_directories(dir / "elsewhere");
    const fs::path document = dir / "elsewhere" / "document.txt";
    const fs::path read_only = dir / "elsewhere" / "read-only.txt";
    put(document, "the user's own words");
    put(read_only, "ok C:\\a\\read-only\\file");
    contract::make_read_only(read_only);

    fs::create_hard_link(document, dir / "package.exe");
    const std::string big(2'000'000, 'p');
    const auto held = platform::write_held(dir / "package.exe", bytes_of(big));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->path(), platform::Path(dir / "package.exe"));
    EXPECT_EQ(get(dir / "package.exe"), big);
    EXPECT_EQ(get(document), "the user's own words");

    // Deleted as a name only: where the system wants the read-only
    // attribute cleared first, the name stays rather than the attribute
    // changing under the other name.
    fs::create_hard_link(read_only, dir / "result.txt");
    platform::delete_file(dir / "result.txt");
    EXPECT_TRUE(contract::is_read_only(read_only))
        << "the linked file lost its read-only attribute";
    EXPECT_EQ(get(read_only), "ok C:\\a\\read-only\\file");
    // A read-only file of its own goes.
    put(dir / "own.txt", "x");
    contract::make_read_only(dir / "own.txt");
    EXPECT_TRUE(platform::delete_file(dir / "own.txt"));
    EXPECT_FALSE(platform::exists(dir / "own.txt"));
}

TEST(PlatformContract, CopyHeldMakesANewCopyOnly) {
    Scratch dir;
    const std::string bytes(3'000'000, 'c');
    put(dir / "from", bytes);
    {
        const auto held = platform::copy_held(dir / "from", dir / "to");
        ASSERT_TRUE(held);
        EXPECT_EQ(held->path(), platform::Path(dir / "to"));
        EXPECT_EQ(get(dir / "to"), bytes);
    }
    // Never over something already there, nor from nothing.
    put(dir / "taken", "someone's");
    EXPECT_FALSE(platform::copy_held(dir / "from", dir / "taken"));
    EXPECT_EQ(get(dir / "taken"), "someone's");
    EXPECT_FALSE(platform::copy_held(dir / "missing", dir / "to2"));
    EXPECT_FALSE(platform::exists(dir / "to2"));
    // Nor onto itself, however spelled, and the source is not emptied.
    EXPECT_FALSE(platform::copy_held(dir / "from", contract::other_spelling(dir / "from")));
    EXPECT_EQ(get(dir / "from"), bytes);
}

TEST(PlatformContract, WriteFileAtomicallyReplacesAndLeavesNothingElse) {
    Scratch dir;
    const fs::path file = dir / "result.txt";
    // The first call finds nothing at the name and creates the file. The second has an existing,
    // longer one to replace.
    EXPECT_TRUE(platform::write_file_atomically(file, "first"));
    put(file, "an older and longer result");
    ASSERT_TRUE(platform::write_file_atomically(file, "ok /x"));
    EXPECT_EQ(get(file), "ok /x");
    // Only the result itself is in the folder, so any helper file used for the replacement is gone
    // by the time the call returns.
    EXPECT_EQ(entries_in(dir.path()), 1u);
    EXPECT_FALSE(platform::write_file_atomically(dir / "missing" / "result.txt", "x"));
}

TEST(PlatformContract, FileIdentityIgnoresSpelling) {
    Scratch dir;
    fs::create_directories(dir / "a" / "b");
    ASSERT_NE(contract::link_folder(dir / "link", dir / "a"), Link::none);
    const auto a = platform::file_identity(dir / "a");
    // Two missing identities would compare equal, so without this stop the comparisons below could
    // pass with nothing found.
    ASSERT_TRUE(a);
    EXPECT_EQ(platform::file_identity(dir / "a" / "b" / ".."), a);
    EXPECT_EQ(platform::file_identity(contract::other_spelling(dir / "a")), a);
    // The identity is that of the folder the link leads to, not of the link.
    EXPECT_EQ(platform::file_identity(dir / "link"), a);
    EXPECT_NE(platform::file_identity(dir / "a" / "b"), a);
    EXPECT_EQ(platform::file_identity(dir / "missing"), std::nullopt);

    const auto final_a = platform::final_path(dir / "a");
    // As above, an empty result here would make the comparison through the link meaningless.
    ASSERT_TRUE(final_a);
    EXPECT_EQ(platform::file_identity(*final_a), a);
    // Here the path texts themselves must be equal: going through the link and back up from b ends
    // at the same spelling as asking for the folder directly.
    EXPECT_EQ(platform::final_path(dir / "link" / "b" / ".."), final_a);
    EXPECT_EQ(platform::final_path(dir / "missing"), std::nullopt);
}

TEST(PlatformContract, FoldersAndFiles) {
    Scratch dir;
    EXPECT_TRUE(platform::create_folders(dir / "a" / "b" / "c"));
    EXPECT_TRUE(platform::create_folders(dir / "a" / "b" / "c")); // already there
    put(dir / "file", "x");
    EXPECT_FALSE(platform::create_folders(dir / "file"));
    EXPECT_TRUE(platform::exists(dir / "file"));
    EXPECT_TRUE(platform::delete_file(dir / "file"));
    EXPECT_FALSE(platform::exists(dir / "file"));
    // Deleting a file that is not there is a failure, unlike delete_tree, which returns true for a
    // missing tree.
    EXPECT_FALSE(platform::delete_file(dir / "file"));

    // A new folder is made only where nothing is, and for this user alone.
    EXPECT_TRUE(platform::create_new_folder(dir / "new"));
    EXPECT_TRUE(contract::private_to_this_user(dir / "new"));
    put(dir / "new" / "inside", "x"); // its maker can use it
    EXPECT_EQ(get(dir / "new" / "inside"), "x");
    // An existing folder is refused here, where create_folders accepts it, so success tells the
    // caller that the folder is newly made.
    EXPECT_FALSE(platform::create_new_folder(dir / "new"));
    put(dir / "taken", "x");
    EXPECT_FALSE(platform::create_new_folder(dir / "taken"));
}

TEST(PlatformContract, DeleteTreeRemovesLinksNeverWhatTheyPointAt) {
    Scratch dir;
    // Stands beside the tree in the scratch folder, so it can only be harmed through one of the
    // links.
    const Outside outside(dir.path());
    const fs::path tree = dir / "legacy";
    fs::create_directories(tree / "a" / "b");
    put(tree / "top", "t");
    put(tree / "a" / "b" / "deep", "d");
    // A read-only file inside does not stop the deletion.
    put(tree / "a" / "read-only", "r");
    // On Windows the read-only attribute makes a plain delete fail, so it has to be dealt with on
    // the way.
    contract::make_read_only(tree / "a" / "read-only");
    const Link link = contract::link_folder(tree / "a" / "folder-link", outside.folder);
    ASSERT_NE(link, Link::none);

    // The result is kept until the outside files are checked, because those must survive whether
    // or not the deletion was complete.
    const bool deleted = platform::delete_tree(tree);
    outside.expect_intact();
    if (link == Link::removable) {
        EXPECT_TRUE(deleted);
        // symlink_status looks at the name itself. A plain exists would follow a link and report a
        // dangling one as gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    } else {
        // Everything but the link goes, and the call says it did not all go.
        EXPECT_FALSE(deleted);
        EXPECT_FALSE(platform::exists(tree / "top"));
        EXPECT_FALSE(platform::exists(tree / "a" / "read-only"));
        EXPECT_FALSE(platform::exists(tree / "a" / "b"));
        std::cout << "note: Wine cannot remove its folder link, only what is beside it\n";
    }

    // The tree itself a link, named with and without a trailing separator.
    for (const fs::path& name : {fs::path("top-link"), fs::path("top-link") / ""}) {
        // Made again on each pass, since the pass before has deleted it.
        const Link top = contract::link_folder(dir / "top-link", outside.folder);
        ASSERT_NE(top, Link::none);
        // With a trailing separator, system calls tend to look through the link at the folder
        // behind it. The call still has to remove the link alone.
        EXPECT_EQ(platform::delete_tree(dir / name), top == Link::removable) << name;
        if (top == Link::removable) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "top-link"))) << name;
        }
        outside.expect_intact();
        if (top != Link::removable)
            break; // it stays, and no second one can be made at its name
    }
    // Nothing to delete counts as done.
    EXPECT_TRUE(platform::delete_tree(dir / "never-was"));
    // A last name of .. or . is refused outright. Where links can be removed, legacy is already
    // gone by now, and a missing tree would return true, so the false comes from the name.
    // Following .. would lead to the folder that holds the scratch folder.
    EXPECT_FALSE(platform::delete_tree(dir / ".."));
    EXPECT_FALSE(platform::delete_tree(dir / "legacy" / "."));
}

TEST(PlatformContract, HeldFolderWritesAndDeletesOnlyItsOwnInsideItself) {
    Scratch dir;
    const Outside outside(dir.path());
    // A link at the folder's name, a file, nothing: no hold, nothing written.
    const Link link = contract::link_folder(dir / "data-link", outside.folder);
    ASSERT_NE(link, Link::none);
    EXPECT_FALSE(platform::hold_folder(dir / "data-link"));
    put(dir / "a-file", "f");
    EXPECT_FALSE(platform::hold_folder(dir / "a-file"));
    EXPECT_FALSE(platform::hold_folder(dir / "never-was"));

    fs::create_directories(dir / "data");
    put(dir / "data" / "signal", "an earlier, longer content");
    auto held = platform::hold_folder(dir / "data");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->identity(), platform::file_identity(dir / "data"));
    const auto written = held->write_new_file(platform::text_path("signal"), bytes_of("1"));
    ASSERT_TRUE(written);
    EXPECT_EQ(get(dir / "data" / "signal"), "1");
    EXPECT_EQ(platform::file_identity(dir / "data" / "signal"), written);
    EXPECT_TRUE(held->has(platform::text_path("signal")));
    EXPECT_FALSE(held->has(platform::text_path("missing")));

    // A link at the name inside is removed as itself or left, never written
    // through; a name that leaves the folder is refused.
    const Link inner = contract::link_folder(dir / "data" / "inner-link", outside.folder);
    ASSERT_NE(inner, Link::none);
    const auto over_link = held->write_new_file(platform::text_path("inner-link"), bytes_of("x"));
    EXPECT_EQ(over_link.has_value(), inner == Link::removable);
    outside.expect_intact();
    EXPECT_EQ(entries_in(outside.folder), 2u);
    EXPECT_FALSE(held->write_new_file(platform::text_path("../escaped"), bytes_of("x")));
    EXPECT_FALSE(fs::exists(dir / "escaped"));

    // Another file put at the name since is not the one written: it stays.
    // (The one written is kept elsewhere, or POSIX could give its number
    // to the new file at once.)
    fs::rename(dir / "data" / "signal", dir / "data" / "moved-away");
    put(dir / "data" / "signal", "theirs");
    EXPECT_FALSE(held->delete_file_if(platform::text_path("signal"), *written))
        << "a file put at the name since the write was deleted";
    EXPECT_EQ(get(dir / "data" / "signal"), "theirs");
    const auto second = held->write_new_file(platform::text_path("signal"), bytes_of("1"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(held->delete_file_if(platform::text_path("signal"), *second));
    EXPECT_FALSE(platform::exists(dir / "data" / "signal"));
}

TEST(PlatformContract, HeldFolderDeletesWhatWasHeldNeverWhatIsAtItsNameLater) {
    Scratch dir;
    const Outside outside(dir.path());
    fs::create_directories(dir / "legacy" / "sub");
    put(dir / "legacy" / "sub" / "old", "o");
    ASSERT_NE(contract::link_folder(dir / "legacy" / "linked", outside.folder), Link::none);
    auto held = platform::hold_folder(dir / "legacy", true);
    ASSERT_TRUE(held);
    // Windows bars the rename while the folder is held; where it can be
    // renamed, another folder put at the name survives the delete.
    std::error_code renamed;
    fs::rename(dir / "legacy", dir / "moved", renamed);
    if (!renamed) {
        fs::create_directories(dir / "legacy");
        put(dir / "legacy" / "someone-elses", "s");
    }
    held->delete_all();
    outside.expect_intact();
    if (!renamed) {
        EXPECT_EQ(get(dir / "legacy" / "someone-elses"), "s")
            << "the folder put at the name after the hold was emptied";
        EXPECT_FALSE(fs::exists(dir / "moved" / "sub")) << "the held folder's contents are left";
    } else {
        EXPECT_FALSE(fs::exists(dir / "legacy" / "sub")) << "the held folder's contents are left";
        std::cout << "note: the held folder could not be renamed (" << renamed.message() << ")\n";
    }
}

TEST(PlatformContract, FolderSizeCountsLinksAsThemselves) {
    Scratch dir;
    const Outside outside(dir.path());
    const fs::path tree = dir / "install";
    fs::create_directories(tree / "a" / "b");
    fs::create_directories(tree / "empty");
    put(tree / "one", std::string(100, 'x'));
    put(tree / "a" / "two", std::string(2000, 'x'));
    put(tree / "a" / "b" / "three", std::string(30000, 'x'));
    ASSERT_NE(contract::link_folder(tree / "folder-link", outside.folder), Link::none);

    // The files add up to 100 + 2000 + 30000 = 32100, and folders, the empty one included, count
    // nothing. A walk that followed the link would add the 3 bytes outside instead of the link's
    // own size.
    EXPECT_EQ(platform::folder_size(tree),
              32100u + contract::link_size(tree / "folder-link", outside.folder));
    EXPECT_EQ(platform::folder_size(outside.folder), 3u);
    // A folder that is missing and a path that names a file both give 0, so a caller cannot tell
    // them from an empty folder.
    EXPECT_EQ(platform::folder_size(dir / "not-yet"), 0u);
    EXPECT_EQ(platform::folder_size(tree / "one"), 0u);
}

TEST(PlatformContract, ProcessFolderNamesAreExactlyTheShapesMade) {
    // This shape is the prefix and a decimal process id. The next one also wants a hyphen and
    // exactly 16 lowercase hexadecimal digits.
    const platform::ProcessFolderName run{"F-run-"};
    const platform::ProcessFolderName fresh{"F-web-", 16};
    struct Case {
        const platform::ProcessFolderName& shape;
        const char* name;
        std::optional<std::uint32_t> id;
    };
    // Each id has a single accepted spelling, so 12 passes while 012 and +12 do not. The largest
    // is 4294967295, the top of 32 bits; one more is rejected instead of wrapping round to 0. A
    // name that fits one shape is not accepted for the other, and nothing may follow the last
    // expected character.
    const Case cases[] = {
        {run, "F-run-10484", 10484},
        {run, "F-run-0", 0},
        {run, "F-run-4294967295", 4294967295u},
        {run, "F-run-4294967296", std::nullopt}, // past 32 bits
        {run, "F-run-12-backup", std::nullopt},
        {run, "F-run-012", std::nullopt},
        {run, "F-run-+12", std::nullopt},
        {run, "F-run-", std::nullopt},
        {run, "F-run-12 ", std::nullopt},
        {run, "f-run-12", std::nullopt},
        {run, "F-web-12-0123456789abcdef", std::nullopt},
        {fresh, "F-web-12-0123456789abcdef", 12},
        {fresh, "F-web-12", std::nullopt},
        {fresh, "F-web-12-0123456789ABCDEF", std::nullopt},
        {fresh, "F-web-12-0123456789abcde", std::nullopt},
        {fresh, "F-web-12-0123456789abcdef0", std::nullopt},
        {fresh, "F-web-12-0123456789abcdeg", std::nullopt},
        {fresh, "F-web--0123456789abcdef", std::nullopt},
        {fresh, "F-web-012-0123456789abcdef", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::process_id_in_folder_name(c.name, c.shape), c.id) << c.name;
}

TEST(PlatformContract, SweepRemovesOnlyRealFoldersOfEndedProcessesOfTheExactName) {
    Scratch dir;
    const Outside outside(dir.path());
    const fs::path parent = dir / "temp";
    fs::create_directories(parent);
    // No process has an id past 2^22 on Linux, nor this one on Windows.
    const std::string ended = "4194308";
    // This test's own id, which is certain to belong to a running process during the sweep.
    const std::string running = std::to_string(platform::process_id());
    const std::string swept[] = {"sweep-" + ended};
    // Each name misses by one thing: the process still runs, text follows the id, the id has a
    // leading zero, or the prefix is another.
    const std::string kept[] = {"sweep-" + running, "sweep-" + ended + "-backup", "sweep-0" + ended,
                                "other-" + ended};
    // The comma expression makes the folder first and then yields the path of the file in it. That
    // file means the sweep has to delete a folder with contents, not just an empty one.
    for (const auto& name : swept)
        put((fs::create_directories(parent / name), parent / name / "stray"), "x");
    for (const auto& name : kept)
        put((fs::create_directories(parent / name), parent / name / "stray"), "x");
    // This name and the link's have the right form, and their ids are past 2^22 = 4194304 as well,
    // so only being a file or a link keeps them from being swept.
    put(parent / "sweep-4194312", "a file of that name");
    ASSERT_NE(contract::link_folder(parent / "sweep-4194316", outside.folder), Link::none);

    platform::remove_folders_of_ended_processes(parent, {"sweep-"});
    for (const auto& name : swept)
        EXPECT_FALSE(platform::exists(parent / name)) << name;
    // Reading the file back shows that the contents were left alone, not only the folder's name.
    for (const auto& name : kept)
        EXPECT_EQ(get(parent / name / "stray"), "x") << name;
    EXPECT_EQ(get(parent / "sweep-4194312"), "a file of that name");
    EXPECT_TRUE(platform::exists(parent / "sweep-4194316"));
    // The link's own survival does not show that its target was spared, so the files behind it are
    // checked too.
    outside.expect_intact();
}

// The folders a run makes for itself: of the shape its sweep knows, this
// process's, this user's alone, and new each time.
TEST(PlatformContract, ProcessFoldersAreNewPrivateAndOfTheirShape) {
    Scratch dir;
    const platform::ProcessFolderName shape{"F-package-", 16};
    const auto first = platform::create_process_folder(dir.path(), shape);
    const auto second = platform::create_process_folder(dir.path(), shape);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const auto& folder : {*first, *second}) {
        const std::string name = platform::path_text(folder.file_name());
        EXPECT_EQ(platform::process_id_in_folder_name(name, shape), platform::process_id()) << name;
        EXPECT_EQ(folder.parent(), platform::Path(dir.path()));
        EXPECT_TRUE(contract::private_to_this_user(fs::path(folder.native()))) << name;
        EXPECT_EQ(entries_in(fs::path(folder.native())), 0u) << name;
    }
    const platform::ProcessFolderName plain{"F-run-"};
    const auto run = platform::create_process_folder(dir.path(), plain);
    ASSERT_TRUE(run);
    EXPECT_EQ(platform::path_text(run->file_name()),
              "F-run-" + std::to_string(platform::process_id()));
    // That name is taken now, and it has no random part to change.
    EXPECT_FALSE(platform::create_process_folder(dir.path(), plain));
    EXPECT_FALSE(platform::create_process_folder(dir / "missing", shape));
}
