// Program files held open from their writing until they are started or
// loaded.
#include "platform/win32/held_file.h"

#include "platform/win32/entry_handle.h"
#include "platform/win32/owner.h"
#include "platform/win32/removal.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace platform {

using win32::UniqueHandle;

struct HeldFile::Handle {
    Path path;
    UniqueHandle file;
};

HeldFile::~HeldFile() {
    delete handle_;
}

const Path& HeldFile::path() const {
    return handle_->path;
}

namespace {

// A read-only view of a whole open file: its bytes are compared where they
// lie, with no copy into a buffer of this process.
class View {
  public:
    explicit View(HANDLE file) {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
            return;
        size_ = std::size_t(size.QuadPart);
        if (size_ == 0) { // an empty file cannot be mapped, and needs no view
            valid_ = true;
            return;
        }
        const UniqueHandle section(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (section)
            data_ =
                static_cast<const std::byte*>(MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, 0));
        valid_ = data_ != nullptr;
    }
    ~View() {
        if (data_ != nullptr)
            UnmapViewOfFile(data_);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The file's bytes, or nothing when it could not be viewed.
    std::optional<std::span<const std::byte>> bytes() const {
        if (!valid_)
            return std::nullopt;
        return std::span(data_, data_ ? size_ : 0);
    }

  private:
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    bool valid_ = false;
};

bool holds_bytes(HANDLE file, std::span<const std::byte> expected) {
    const View view(file);
    const auto bytes = view.bytes();
    return bytes && bytes->size() == expected.size() &&
           (expected.empty() || std::memcmp(bytes->data(), expected.data(), expected.size()) == 0);
}

// What everyone the file's permissions name may do with it: read and run
// it, read and set its attributes, and delete it. Nobody may write it or
// change its permissions: the entry for the owner's rights takes the owner's
// implied right to rewrite them.
constexpr DWORD read_run_delete =
    FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | FILE_WRITE_ATTRIBUTES | DELETE;

// The permissions a written program file is created with: those rights, for
// its owner, this user and the system account, and no inherited entry.
struct ProgramFileSecurity {
    std::vector<unsigned char> acl_bytes;
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
};

bool add_sid_entry(PACL acl, WELL_KNOWN_SID_TYPE type) {
    unsigned char sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    return CreateWellKnownSid(type, nullptr, sid, &size) &&
           AddAccessAllowedAce(acl, ACL_REVISION, read_run_delete, sid);
}

bool make_security(ProgramFileSecurity& security) {
    auto user = win32::current_user_sid();
    if (!user)
        return false;
    security.acl_bytes.resize(sizeof(ACL) +
                              3 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE));
    const auto acl = reinterpret_cast<PACL>(security.acl_bytes.data());
    return InitializeAcl(acl, DWORD(security.acl_bytes.size()), ACL_REVISION) &&
           add_sid_entry(acl, WinCreatorOwnerRightsSid) &&
           AddAccessAllowedAce(acl, ACL_REVISION, read_run_delete, user->data()) &&
           add_sid_entry(acl, WinLocalSystemSid) &&
           InitializeSecurityDescriptor(&security.descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&security.descriptor, TRUE, acl, FALSE) &&
           SetSecurityDescriptorControl(&security.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

// Opens the file at `path` once more for reading, beside the handles this
// process has on it (sharing what they use), a link never followed.
UniqueHandle reopen(const Path& path, DWORD share) {
    return win32::patiently([&] {
        return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    });
}

bool write_all(HANDLE file, std::span<const std::byte> bytes) {
    DWORD count = 0;
    for (std::size_t done = 0; done < bytes.size(); done += count)
        if (!WriteFile(file, bytes.data() + done,
                       DWORD(std::min<std::size_t>(bytes.size() - done, 64u << 20)), &count,
                       nullptr) ||
            count == 0)
            return false;
    return true;
}

// The file is never without a handle of this process that keeps a holder
// who shares nothing out: the writing handle shares only reading, a second
// handle joins it before it is closed, and the hold, which shares only
// reading too, joins that one. Nobody can write the file once the writing
// handle is closed (its permissions allow it nobody), and the hold then
// keeps it from being renamed or deleted; what happened to it before the
// hold is caught by checking it through the hold.
UniqueHandle write_new(const Path& path, std::span<const std::byte> bytes) {
    ProgramFileSecurity security;
    if (!make_security(security))
        return {};
    // A name just removed stays taken (access denied) while a reader that
    // shares deletion still holds the old file, where the system has no
    // POSIX semantics: that is waited for too.
    UniqueHandle file = win32::patiently([&] {
        return UniqueHandle(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                        &security.attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                        nullptr));
    });
    if (!file)
        return {};
    const auto written = win32::handle_identity(file.get());
    UniqueHandle bridge;
    if (written && write_all(file.get(), bytes))
        bridge = reopen(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!bridge || win32::handle_identity(bridge.get()) != written) {
        win32::mark_for_deletion(file.get());
        return {};
    }
    if (!CloseHandle(file.release()))
        return {};
    UniqueHandle held = reopen(path, FILE_SHARE_READ);
    if (!held || win32::handle_identity(held.get()) != written || !holds_bytes(held.get(), bytes))
        return {};
    return held;
}

} // namespace

std::optional<HeldFile> write_held(const Path& path, std::span<const std::byte> bytes) {
    if (!win32::remove_at_name(path))
        return std::nullopt;
    UniqueHandle held = write_new(path, bytes);
    if (!held)
        return std::nullopt;
    return HeldFile(new HeldFile::Handle{path, std::move(held)});
}

std::optional<HeldFile> copy_held(const Path& from, const Path& to) {
    // The source is this program's own running file, which nobody can write.
    const UniqueHandle source(CreateFileW(from.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!source)
        return std::nullopt;
    const View original(source.get());
    const auto bytes = original.bytes();
    if (!bytes)
        return std::nullopt;
    UniqueHandle held = write_new(to, *bytes);
    if (!held)
        return std::nullopt;
    return HeldFile(new HeldFile::Handle{to, std::move(held)});
}

std::optional<Child> start_hidden(const HeldFile& program, const std::vector<std::string>& args) {
    return win32::patiently([&] { return start_hidden(program.path(), args); });
}

bool start_detached(HeldFile program, const std::vector<NativeString>& args) {
    return win32::patiently([&] { return start_detached(program.path(), args); });
}

} // namespace platform
