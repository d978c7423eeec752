// The parts of the platform layer that read the same on every system, built
// on the two halves.
#include "platform/halves.h"

#include "text/text.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace platform {

std::vector<NativeString> command_line(int argc, NativeChar** argv) {
    return std::vector<NativeString>(argv, argv + argc);
}

Child::Child(Child&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Child& Child::operator=(Child&& other) noexcept {
    Child released(std::move(other));
    std::swap(handle_, released.handle_);
    return *this;
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    HeldFolder released(std::move(other));
    std::swap(handle_, released.handle_);
    return *this;
}

HeldFile::HeldFile(HeldFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    HeldFile released(std::move(other));
    std::swap(handle_, released.handle_);
    return *this;
}

std::optional<std::uint32_t> process_id_in_folder_name(std::string_view name,
                                                       const ProcessFolderName& shape) {
    if (!name.starts_with(shape.prefix))
        return std::nullopt;
    name.remove_prefix(shape.prefix.size());
    std::string_view digits = name;
    if (shape.random_hex_digits != 0) {
        const std::size_t dash = name.find('-');
        if (dash == std::string_view::npos)
            return std::nullopt;
        digits = name.substr(0, dash);
        const std::string_view hex = name.substr(dash + 1);
        if (hex.size() != shape.random_hex_digits ||
            hex.find_first_not_of("0123456789abcdef") != std::string_view::npos)
            return std::nullopt;
    }
    // std::to_string's spelling only: "012" or "+12" names no process's folder.
    if (digits.size() > 1 && digits.front() == '0')
        return std::nullopt;
    return text::decimal_u32(digits);
}

std::optional<Path> create_process_folder(const Path& parent, const ProcessFolderName& shape) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<unsigned char> bytes((shape.random_hex_digits + 1) / 2);
        if (!bytes.empty() && !random_bytes(bytes))
            return std::nullopt;
        std::string digits;
        for (unsigned char b : bytes)
            digits += text::hex_digits(b, 2);
        std::string name = std::string(shape.prefix) + std::to_string(process_id());
        if (shape.random_hex_digits != 0)
            name += '-' + digits.substr(0, shape.random_hex_digits);
        const Path folder = parent / text_path(name);
        if (create_new_folder(folder))
            return folder;
        if (!exists(folder)) // no clash of names: no folder can be made there
            return std::nullopt;
    }
    return std::nullopt;
}

bool write_file_atomically(const Path& path, std::string_view bytes) {
    if (path.file_name().empty())
        return false;
    // Where no new file can be made beside it or the rename is refused (the
    // old file is held open, the folder takes no new names), the old file is
    // rewritten in place: an earlier content must never outlive a write that
    // was asked for. Either way the name must then give the file written,
    // with its bytes: a file someone else planted there, which this user may
    // neither replace nor change, fails the write.
    auto written = half::replace_by_rename(path, bytes);
    if (!written)
        written = half::rewrite_in_place(path, bytes);
    return written && half::holds(path, *written, bytes);
}

namespace half {

Path temporary_sibling(const Path& path) {
    static std::atomic<unsigned> counter{0};
    const std::string tail =
        "." + std::to_string(process_id()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
    return path.with_file_name(NativeChar('.') + path.file_name().native() +
                               text_path(tail).native());
}

OwnFolder::OwnFolder() {
    if (const auto own = own_executable_path())
        own_ = file_identity(own->parent());
}

} // namespace half
} // namespace platform
