/*
 * Maps registry operations onto folders and files. Key paths are split and checked by components,
 * then walked from the root one folder at a time through find_entry, which settles letter case at
 * each level. Reads go through find_key and writes through create_key, so a read never creates a
 * folder. Values are written to a temporary file and renamed over the target. No state is held
 * between calls: each one looks at the disk again.
 */
#include "file_registry.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace file_registry {
namespace {

constexpr std::string_view value_suffix = ".val";

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Splits a key path into its components; nothing when one would escape.
std::optional<std::vector<std::string>> components(std::string_view key) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = key.size();
        std::string part(key.substr(start, end - start));
        if (parts.empty() && part.size() > 1 && part.back() == ':')
            part.pop_back(); // "HKCU:" names the hive HKCU
        // Checked before the part joins a path; a zero byte would cut the name short in system
        // calls.
        if (part == "." || part == ".." || part.find('\0') != std::string::npos)
            return std::nullopt;
        // Empty parts are dropped, so "HKCU//A/" equals "HKCU/A", and an empty key names the root
        // itself.
        if (!part.empty())
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// The entry of `folder` whose name matches `name` without regard to case.
std::optional<fs::path> find_entry(const fs::path& folder, std::string_view name,
                                   bool want_folder) {
    std::error_code ec;
    // An exact match first: it is the common case and needs no listing.
    const fs::path exact = folder / std::string(name);
    if (want_folder ? fs::is_directory(exact, ec) : fs::is_regular_file(exact, ec))
        return exact;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const bool is_folder = it->is_directory(ec);
        // The kind must match too, so a folder named "X.val" is not taken for a value, nor a file
        // for a key.
        if (is_folder == want_folder && equal_ignoring_case(it->path().filename().string(), name))
            return it->path();
    }
    return std::nullopt;
}

std::optional<fs::path> value_file(const fs::path& key_folder, std::string_view name) {
    return find_entry(key_folder, std::string(name) + std::string(value_suffix), false);
}

bool valid_value_name(std::string_view name) {
    // The explicit length 2 keeps the zero byte in the set. A slash would let the name reach into
    // another folder.
    return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return upper(x) == upper(y); });
}

bool registry_order(std::string_view a, std::string_view b) {
    const auto less = [](char x, char y) {
        // Compared as unsigned, so UTF-8 bytes from 0x80 up sort after ASCII even where char is
        // signed.
        return static_cast<unsigned char>(upper(x)) < static_cast<unsigned char>(upper(y));
    };
    if (std::ranges::lexicographical_compare(a, b, less))
        return true;
    if (std::ranges::lexicographical_compare(b, a, less))
        return false;
    // "A" comes before "a" here. Without this tie-break the two would count as equivalent, and
    // their sorted order could follow the directory listing.
    return a < b; // names equal but for case: keep a fixed order all the same
}

std::optional<fs::path> root_from_environment() {
    const char* root = std::getenv("FENDRAKE_REGISTRY");
    if (root == nullptr || *root == '\0')
        return std::nullopt;
    return fs::path(root);
}

std::optional<fs::path> find_key(const fs::path& root, std::string_view key) {
    const auto parts = components(key);
    if (!parts)
        return std::nullopt;
    fs::path folder = root;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    for (const std::string& part : *parts) {
        const auto next = find_entry(folder, part, true);
        if (!next)
            return std::nullopt;
        folder = *next;
    }
    return folder;
}

std::optional<fs::path> create_key(const fs::path& root, std::string_view key) {
    const auto parts = components(key);
    if (!parts)
        return std::nullopt;
    std::error_code ec;
    fs::create_directories(root, ec);
    fs::path folder = root;
    for (const std::string& part : *parts) {
        // An existing folder is reused under its stored spelling; otherwise "software" beside
        // "Software" would become a second key.
        if (const auto next = find_entry(folder, part, true)) {
            folder = *next;
            continue;
        }
        folder /= part;
        fs::create_directory(folder, ec);
        // The outcome is tested rather than ec, so a folder made by another process in the
        // meantime is accepted, while a plain file of that name is a failure. A root that could
        // not be created also shows up here.
        if (!fs::is_directory(folder, ec))
            return std::nullopt;
    }
    return folder;
}

std::vector<std::string> subkeys(const fs::path& root, std::string_view key) {
    std::vector<std::string> names;
    const auto folder = find_key(root, key);
    if (!folder)
        return names;
    std::error_code ec;
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            names.push_back(it->path().filename().string());
    std::ranges::sort(names, registry_order);
    return names;
}

std::optional<std::string> get_value(const fs::path& root, std::string_view key,
                                     std::string_view name) {
    if (!valid_value_name(name))
        return std::nullopt;
    const auto folder = find_key(root, key);
    if (!folder)
        return std::nullopt;
    const auto file = value_file(*folder, name);
    if (!file)
        return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // An empty file gives an empty string, which callers can tell apart from a missing value.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool set_value(const fs::path& root, std::string_view key, std::string_view name,
               std::string_view text) {
    if (!valid_value_name(name))
        return false;
    const auto folder = create_key(root, key);
    if (!folder)
        return false;
    // The target is settled before writing: an existing file keeps its spelling, and only a new
    // value takes the caller's.
    const fs::path target =
        value_file(*folder, name)
            .value_or(*folder / (std::string(name) + std::string(value_suffix)));
    // A reader in another process never sees a half-written value.
    fs::path temporary = target;
    // The suffix follows ".val", so lookups do not see the temporary file as a value; the process
    // id keeps writers in different processes apart. It stays in the same folder, so the rename
    // does not cross file systems.
    temporary += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closed before the check, because buffered bytes may fail only when they are flushed.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (!ec)
        return true;
    // The old value, if there was one, is still in place; only the temporary file has to go.
    fs::remove(temporary, ec);
    return false;
}

bool set_dword(const fs::path& root, std::string_view key, std::string_view name,
               std::uint32_t value) {
    return set_value(root, key, name, std::to_string(value));
}

} // namespace file_registry
