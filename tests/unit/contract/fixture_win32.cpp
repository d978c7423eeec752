#include "unit/contract/fixture.h"

#include "platform/platform.h"
#include "support/fs_path.h"
#include "unit/win32/win32_fixtures.h"

#include <aclapi.h>
#include <atomic>
#include <cwctype>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace contract {

Scratch::Scratch() {
    // A folder made here under a name nothing has yet, never one emptied
    // and taken over: process ids come back soon under Wine, and a folder
    // an earlier process of the same id left (the Unix links no Win32 call
    // removes, a program that still ran when its test ended) would hand
    // its entries to this test.
    static std::atomic<int> counter{0};
    const fs::path temp = fs_path(*platform::temp_folder());
    DWORD error = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        path_ = temp / (L"platform-contract-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(counter++));
        if (CreateDirectoryW(path_.c_str(), nullptr))
            return;
        error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("no new scratch folder in the temporary folder, last tried " +
                             platform::path_text(path_) + " (error " + std::to_string(error) + ")");
}

Scratch::~Scratch() {
    platform::delete_tree(path_);
}

Link link_folder(const fs::path& link, const fs::path& target) {
    switch (fixtures::make_junction(link, target)) {
    case fixtures::Link::junction:
        return Link::removable;
    case fixtures::Link::wine_unix_link:
        return Link::wine_unix_link;
    default:
        return Link::none;
    }
}

std::uint64_t link_size(const fs::path&, const fs::path&) {
    return 0;
}

void make_read_only(const fs::path& file) {
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
}

bool is_read_only(const fs::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

bool runnable(const fs::path&) {
    return true;
}

fs::path other_spelling(const fs::path& path) {
    std::wstring upper = path.native();
    for (wchar_t& c : upper)
        c = wchar_t(std::towupper(c));
    return upper;
}

bool private_to_this_user(const fs::path& folder) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On success owner and dacl point into descriptor, so it is freed only after the last look at
    // them.
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    const bool have_user =
        GetTokenInformation(token, TokenUser, user.data(), DWORD(user.size()), &size);
    CloseHandle(token);
    // This points into the user buffer and means something only if the query succeeded; have_user
    // is tested first below, before the SID is read.
    const PSID user_sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    // Owned by this user, and every entry for this user or the system
    // account: an entry inherited from the folder above would show here. (Wine
    // keeps the entries but drops the flag that stops inheritance.)
    bool ok = have_user && owner && EqualSid(owner, user_sid) && dacl && dacl->AceCount > 0;
    // A null access list would let everyone in and an empty one nobody, so both have failed before
    // the loop. The first unsuitable entry ends it.
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        // The entry's type is checked first, because the cast to ACCESS_ALLOWED_ACE below fits
        // only that type.
        ok = GetAce(dacl, i, &ace) &&
             static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE;
        if (!ok)
            break;
        // The SID is stored inside the entry itself, starting at the SidStart field.
        const PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        ok = EqualSid(sid, user_sid) || IsWellKnownSid(sid, WinLocalSystemSid);
    }
    LocalFree(descriptor);
    return ok;
}

} // namespace contract
