// The one narrow operating-system interface of the program. Everything that
// differs between Windows and POSIX lives behind these declarations; the
// engine, the entry and the page bridge never test the platform themselves.
// win32/ and posix/ each implement this header, one file per concern.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"

namespace platform {

// --- Start-up -----------------------------------------------------------

// Prepares the process before anything else runs, first thing in main. POSIX:
// a write past a file-size limit fails as a write instead of killing the
// process (SIGXFSZ ignored), and children's exits stay observable (SIGCHLD at
// its default). Windows: DLLs load only from the system folder.
void prepare_process();

// --- Identity and environment -------------------------------------------

// Full path of the running program's file, or nothing when it cannot be had.
std::optional<Path> own_executable_path();

std::uint32_t process_id();

// The account this process runs as, in the form tasklist's USERNAME filter
// takes: DOMAIN\user on Windows (from the process token), the effective
// user's name on POSIX (its number when it has no name). Nothing when it
// cannot be found.
std::optional<std::string> current_user_name();

// The value of an environment variable as a path; nothing when it is unset,
// empty (Windows cannot hold an empty variable, so POSIX treats one as unset)
// or, on Windows, not valid UTF-16.
std::optional<Path> env_path(const char* name);

// The user's temporary folder (GetTempPath2W, else GetTempPathW; on POSIX
// $TMPDIR, else /tmp); nothing when the system cannot say or the folder is
// not given as an absolute path (a relative TMP, TEMP or TMPDIR would be
// taken under the current folder). On POSIX a folder that others may write
// to (/tmp itself) is never given: in its place a folder of this user's own
// inside it, "Fendrake-Setup-temp-" and the user's id, made with mode 0700
// on first use; when someone else holds that name, a new folder of that
// name, "-" and random characters, the same for the rest of the process.
// Nothing when the folder others may write to lacks the sticky bit (anyone
// could rename this user's folder inside it).
std::optional<Path> temp_folder();

// --- Paths as text ------------------------------------------------------

// A native path as UTF-8 text: on Windows an unpaired surrogate becomes
// U+FFFD, on POSIX each invalid byte sequence does.
std::string path_text(const Path& path);

// UTF-8 text (as produced by path_text or read from a script) as a path.
Path text_path(std::string_view utf8);

// --- Files and folders --------------------------------------------------

// A metadata query: true when something exists at the path. A link at the
// end of the path is not followed: a dangling one exists.
bool exists(const Path& path);

// What a path names, links followed: device and inode on POSIX, volume
// serial number and file index on Windows. Two paths name the same file or
// folder exactly when their identities are equal, however they are spelled
// (letter case, 8.3 names, "..", links, junctions).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Nothing when the path cannot be opened or queried.
std::optional<FileIdentity> file_identity(const Path& path);

// The absolute path of what a path names with every link, junction and ".."
// resolved (realpath; GetFinalPathNameByHandleW). Nothing when it cannot be
// opened.
std::optional<Path> final_path(const Path& path);

// Creates the folder and any missing parents; an existing folder is fine.
bool create_folders(const Path& folder);

class Child;

// A program file that this process has just written or copied and holds
// open, so that what is started from it is what was written. While it is
// held others may read the file (and so start it) but, on Windows, not
// write, rename or delete it; on POSIX it lies in a folder of this user's
// own, and what is started is the file held, never what its name gives.
// Move-only; releasing it closes the handle and leaves the file.
class HeldFile {
  public:
    struct Handle;
    explicit HeldFile(Handle* handle) : handle_(handle) {}
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

    const Path& path() const;

  private:
    friend std::optional<Child> start_hidden(const HeldFile&, const std::vector<std::string>&);
    friend bool start_detached(HeldFile, const std::vector<NativeString>&);
    Handle* handle_ = nullptr;
};

// The longest wait for another program that holds a file this process
// writes and then starts or loads (a scanner reading the whole 146 MB
// package takes seconds): a sharing violation or a denied access on
// creating, holding or starting such a file is tried again until then.
inline constexpr std::chrono::milliseconds holder_patience{15000};

// Writes the bytes as a new file at the path and holds it once it is
// checked, through the held handle, to be the file written holding those
// bytes. Whatever stood at the name is removed first as itself: a symbolic
// link, junction or other reparse point, or the name of a file with other
// names (a hard link), is removed and never written through, nor is what it
// points to changed; a folder there, or a running executable, makes the call
// fail. From its creation to its release the file is never without a handle
// of this process that keeps others from holding it unshared; another
// program holding the name or the file is waited for (holder_patience).
// On Windows the file lets nobody, its owner included, write it or change its
// permissions once the writing handle is closed; on POSIX it is made
// runnable by whoever may read it (as every file is on Windows). Nothing on
// any failure; a file this call made and could not finish is removed.
std::optional<HeldFile> write_held(const Path& path, std::span<const std::byte> bytes);

// Copies a file to a new file as write_held writes one, and holds the copy
// once it is checked to hold the source's bytes. On POSIX the copy takes the
// source's permission bits, so it runs like it.
std::optional<HeldFile> copy_held(const Path& from, const Path& to);

// Writes a file atomically: a new file in the same folder, renamed over the
// old one, so that a reader never sees it empty or half-written. When the
// rename fails the old file is emptied and written in place instead, as long
// as it is a plain file of one name. True only when the file now at the name
// is the one this call wrote and holds the bytes: an earlier content, or
// someone else's file at the name, never passes for a write that was asked
// for.
bool write_file_atomically(const Path& path, std::string_view bytes);

// Deletes the file or link at the path as itself, never what a link points
// to. A read-only attribute is cleared first only on a plain file of one
// name, never through a link or a hard-linked file's other names. False
// when nothing was deleted (nothing there, a folder, no right to).
bool delete_file(const Path& path);

// Deletes a folder with everything in it without ever following a symbolic
// link or junction, even one swapped in while it works: a link (or the
// folder itself, if it is one) is removed, never what it points to. A
// trailing separator is ignored; a root, "." or ".." is refused. Goes on past
// entries it cannot remove; true when nothing is left at the path (also when
// nothing was there).
bool delete_tree(const Path& folder);

// A real folder opened as itself and held, and what is done inside it
// through that hold rather than through its path. Nothing is written or
// deleted through a link: one at the folder's own name is refused, and names
// inside it are opened relative to the held folder, never followed. On
// Windows the folder cannot be renamed or deleted by others while it is
// held; POSIX cannot bar that, so there a delete of the folder itself checks
// first that its name still names the folder held. Move-only.
class HeldFolder {
  public:
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();

    // What the held folder is (as file_identity would say of its path);
    // nothing when it cannot be read.
    std::optional<FileIdentity> identity() const;

    // True when something stands at `name` in the folder (a link counts as
    // itself, a dangling one too).
    bool has(const Path& name) const;

    // Writes `bytes` as a new file `name` in the folder; what stood at the
    // name is removed first as itself (a link as the link, a file with other
    // names loses only this one), a folder there makes the write fail. The
    // identity of the file written, nothing when any step failed.
    std::optional<FileIdentity> write_new_file(const Path& name,
                                               std::span<const std::byte> bytes) const;

    // Deletes the file at `name` only while it is still the one `made`
    // names; true when that file went.
    bool delete_file_if(const Path& name, const FileIdentity& made) const;

    // Deletes the held folder with everything in it, as delete_tree does;
    // true when it went. The hold ends either way.
    bool delete_all();

    struct Handle;

  private:
    friend std::optional<HeldFolder> hold_folder(const Path&, bool);
    explicit HeldFolder(Handle* handle) : handle_(handle) {}
    Handle* handle_ = nullptr;
};

// Opens the folder at the path as itself and holds it; `for_deleting` asks
// for what delete_all needs (on Windows that fails while the folder is some
// process's current folder). Nothing when a link, a file or nothing stands
// at the path, or when it cannot be opened.
std::optional<HeldFolder> hold_folder(const Path& folder, bool for_deleting = false);

// Creates one folder that is not there yet, open to this user alone (and,
// on Windows, the system account): others cannot put anything in it. False
// when anything is at the name or it cannot be made.
bool create_new_folder(const Path& folder);

// The name shape of folders that belong to one process: the prefix, then
// its id in decimal as the program writes it (no sign, no leading zero), then
// nothing, or "-" and `random_hex_digits` lower-case hex digits when the
// folder is made fresh at each run.
struct ProcessFolderName {
    std::string_view prefix;
    std::size_t random_hex_digits = 0;
};

// The id in a folder name of that shape; nothing for any other name.
std::optional<std::uint32_t> process_id_in_folder_name(std::string_view name,
                                                       const ProcessFolderName& shape);

// Makes a new folder in `parent` named in that shape for this process, its
// random digits from random_bytes, as create_new_folder makes one. A name
// someone else took is passed over for another; nothing when no folder can
// be made.
std::optional<Path> create_process_folder(const Path& parent, const ProcessFolderName& shape);

// Deletes the folders in `parent` of that name shape whose process has
// ended, as delete_tree does. Never this process's folder or the one it runs
// from, never one whose process runs or cannot be asked about, never a link,
// never another user's.
void remove_folders_of_ended_processes(const Path& parent, const ProcessFolderName& shape);

// Sum of the sizes of all files under a folder. Links and junctions count
// their own size and are not followed; a folder that cannot be listed counts
// 0 and an entry that cannot be read is skipped. The folder itself is listed
// as named, as a link at that name would be on Windows.
std::uint64_t folder_size(const Path& folder);

// --- Randomness ---------------------------------------------------------

// Fills the bytes from the system's random source (getrandom on POSIX, the
// system's preferred generator on Windows); false when it cannot.
bool random_bytes(std::span<unsigned char> bytes);

// --- Processes ----------------------------------------------------------

// The two system tools the engine runs. On Windows they are started by full
// path from the system folder, never through the search path (which begins
// with the program's own folder); on POSIX they are found on PATH.
enum class Tool { powershell, tasklist };

// Runs a tool hidden with stdin from nothing, drains stdout and stderr side
// by side while it runs, waits for its exit without a time limit and returns
// the bytes of stdout it wrote by then. A process the tool leaves running
// with the pipes open is not waited for. Exit status and stderr are ignored.
// Nothing when it cannot start.
std::optional<std::string> run_tool(Tool tool, const std::vector<std::string>& args);

// A started child process that is waited on. Move-only; releasing it never
// ends the process. On POSIX a child released while it still runs is not
// waited for, and stays a zombie from its exit until this process ends.
class Child {
  public:
    Child() = default;
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    // Waits up to `timeout` for the process to exit. Returns its exit code
    // once it has exited (a process ended by a signal gives a non-zero code:
    // 128 + the signal's number on POSIX), the same code when asked again;
    // nothing while it runs or when the question fails.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

    struct Handle;

  private:
    friend std::optional<Child> start_hidden(const Path&, const std::vector<std::string>&);
    friend std::optional<Child> start_hidden(const HeldFile&, const std::vector<std::string>&);
    Handle* handle_ = nullptr;
};

// Starts a program by full path, hidden (CREATE_NO_WINDOW), inheriting the
// working folder, environment and standard handles.
std::optional<Child> start_hidden(const Path& program, const std::vector<std::string>& args);

// The same for a program this process wrote and holds, which the caller
// keeps holding while it runs: a program that reads its own file (as an
// installer package reads what it carries) is then never locked out of it by
// a holder that shares nothing, nor is the file renamed or deleted under it. On Windows a sharing
// violation or a denied access (another program reading the file) is tried again for
// holder_patience; on POSIX the held descriptor itself is started, never
// the name.
std::optional<Child> start_hidden(const HeldFile& program, const std::vector<std::string>& args);

// Arguments come in the operating system's own form (NativeString: UTF-16 on
// Windows, bytes on POSIX) and are passed on without any conversion.

// All of the process's arguments, the program name first, as the operating
// system split them: on POSIX the argv of main, on Windows the one of wmain
// (the runtime's split of GetCommandLineW).
std::vector<NativeString> command_line(int argc, NativeChar** argv);

// Starts a program and lets it run on by itself: no creation flags, nothing
// waited for, no handle kept. The working folder, environment and standard
// handles are inherited. True only when the program has really started. On
// POSIX its parent exits at once, so it is never this process's zombie.
bool start_detached(const Path& program, const std::vector<NativeString>& args);
bool start_detached(HeldFile program, const std::vector<NativeString>& args);

// Opens a file with its default action without waiting (ShellExecuteExW; on
// POSIX the file is started detached).
bool open_with_default_action(const Path& file);

} // namespace platform
