// Knobs, logs and output of the stand-ins on Windows: wide environment and
// file names, raw bytes to the standard handles (no C runtime text mode).
#include "standin_common.h"
#include "win32_text.h"

#include <windows.h>

namespace standin {
namespace {

bool write_handle(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes its count as a DWORD, so a longer text goes out in pieces of at most 1
        // MiB.
        const DWORD piece = DWORD(std::min<std::size_t>(bytes.size(), 1 << 20));
        // A write that succeeds with no bytes would repeat forever, so it counts as a failure.
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

std::optional<std::string> knob(const char* name) {
    const std::wstring wide_name = win32_text::widen(name);
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    // The size includes the final NUL, so a variable set to the empty text reports 1 and 0 is left
    // for an unset one.
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    // On success length leaves out the NUL and is below size. If the variable grew in between, the
    // call returns the larger size it needs, and the knob reads as empty.
    value.resize(length < size ? length : 0);
    return win32_text::narrow(value);
}

void append_to_log(const char* knob_name, std::string_view line) {
    const auto path = knob(knob_name);
    if (!path || path->empty())
        return;
    // Append access without general write access puts each write at the file's end, and the share
    // flags let other runs keep the log open meanwhile.
    const HANDLE file = CreateFileW(win32_text::widen(*path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // The line end joins the line before the write, so both leave in the same call.
    std::string record(line);
    record += '\n';
    write_handle(file, record);
    CloseHandle(file);
}

bool write_out(std::string_view bytes) {
    return write_handle(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

bool write_err(std::string_view bytes) {
    return write_handle(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

} // namespace standin
