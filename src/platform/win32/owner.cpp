// Owners read from a handle, and folders made for this user alone (and, in
// an elevated run, for this integrity level).
#include "platform/platform.h"

#include "platform/win32/handle.h"
#include "platform/win32/owner.h"

#include <aclapi.h>
#include <cstring>

namespace platform {

namespace win32 {

namespace {

// One kind of information about this process's token (TokenUser,
// TokenIntegrityLevel), in a buffer of its own; nothing when it cannot be
// read.
std::optional<std::vector<unsigned char>> token_information(TOKEN_INFORMATION_CLASS kind) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::nullopt;
    const UniqueHandle held(token);
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<unsigned char> information(size);
    if (size == 0 || !GetTokenInformation(token, kind, information.data(), size, &size))
        return std::nullopt;
    return information;
}

std::vector<unsigned char> copy_of(PSID sid) {
    std::vector<unsigned char> copy(GetLengthSid(sid));
    if (!CopySid(DWORD(copy.size()), copy.data(), sid))
        copy.clear();
    return copy;
}

} // namespace

std::optional<std::vector<unsigned char>> current_user_sid() {
    const auto user = token_information(TokenUser);
    if (!user)
        return std::nullopt;
    auto copy = copy_of(reinterpret_cast<const TOKEN_USER*>(user->data())->User.Sid);
    if (copy.empty())
        return std::nullopt;
    return copy;
}

bool owned_by_current_user(HANDLE handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    auto user = current_user_sid();
    const bool ours = owner != nullptr && user && EqualSid(owner, user->data());
    LocalFree(descriptor);
    return ours;
}

namespace {

// The integrity level of this process's token when it is above medium (an
// elevated run), as a SID in a buffer of its own; nothing otherwise.
std::optional<std::vector<unsigned char>> integrity_above_medium() {
    const auto label = token_information(TokenIntegrityLevel);
    if (!label)
        return std::nullopt;
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label->data())->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count == 0 || *GetSidSubAuthority(sid, count - 1) <= SECURITY_MANDATORY_MEDIUM_RID)
        return std::nullopt;
    auto copy = copy_of(sid);
    if (copy.empty())
        return std::nullopt;
    return copy;
}

} // namespace

} // namespace win32

bool create_new_folder(const Path& folder) {
    // Owned by this user (an elevated process would otherwise give it to the
    // Administrators group, and a later sweep would not know it as ours),
    // and open to this user and the system account alone, inherited by
    // everything made inside: in a shared temporary folder nobody else can
    // put a file or a profile folder in it.
    auto user = win32::current_user_sid();
    unsigned char system[SECURITY_MAX_SID_SIZE];
    DWORD system_size = sizeof system;
    if (!user || !CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size))
        return false;
    const DWORD acl_size = sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) +
                           GetLengthSid(user->data()) + GetLengthSid(system);
    std::vector<unsigned char> acl_bytes(acl_size);
    const auto acl = reinterpret_cast<PACL>(acl_bytes.data());
    constexpr DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, user->data()) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, system) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor, user->data(), FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return false;
    // Elevated, the folder is labelled at this process's own integrity level
    // with no write up, inherited too: the same user's processes at medium
    // integrity (any program the user runs) cannot put anything in it
    // either.
    auto level = win32::integrity_above_medium();
    std::vector<unsigned char> sacl_bytes;
    if (level) {
        const DWORD sacl_size =
            sizeof(ACL) + sizeof(SYSTEM_MANDATORY_LABEL_ACE) + GetLengthSid(level->data());
        sacl_bytes.resize(sacl_size);
        const auto sacl = reinterpret_cast<PACL>(sacl_bytes.data());
        if (!InitializeAcl(sacl, sacl_size, ACL_REVISION) ||
            !AddMandatoryAce(sacl, ACL_REVISION, inherit, SYSTEM_MANDATORY_LABEL_NO_WRITE_UP,
                             level->data()) ||
            !SetSecurityDescriptorSacl(&descriptor, TRUE, sacl, FALSE))
            return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    return CreateDirectoryW(folder.c_str(), &attributes) != 0;
}

} // namespace platform
