// Running a system tool hidden and collecting what it prints.
#include "platform/platform.h"

#include "platform/win32/spawn.h"

#include <algorithm>
#include <string>

namespace platform {

using win32::UniqueHandle;

namespace {

// The tool's full path in the system folder. Never the search path: it
// begins with this program's folder and the current folder, where a copy
// planted in a Downloads folder would run instead.
std::optional<Path> tool_path(Tool tool) {
    wchar_t buffer[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return std::nullopt;
    const Path system(std::wstring(buffer, n));
    return tool == Tool::powershell ? system / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe"
                                    : system / L"tasklist.exe";
}

// Each pipe holds this much before the tool's writes wait for a read.
constexpr DWORD pipe_buffer = 64 * 1024;
// How often the pipes are emptied while the tool runs.
constexpr DWORD read_interval_ms = 10;

// Reads what the pipe holds now, never waiting for more, keeping it when
// asked to. False once the pipe has ended: its writers have all gone and it
// is empty.
bool read_held(HANDLE pipe, std::string* sink) {
    DWORD held = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &held, nullptr))
        return false;
    char buffer[pipe_buffer];
    while (held > 0) {
        DWORD n = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(held, sizeof buffer), &n, nullptr) || n == 0)
            return false;
        if (sink != nullptr)
            sink->append(buffer, n);
        held -= n;
    }
    return true;
}

} // namespace

std::optional<std::string> run_tool(Tool tool, const std::vector<std::string>& args) {
    const auto program = tool_path(tool);
    if (!program)
        return std::nullopt;
    const UniqueHandle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
    HANDLE ends[4];
    if (!CreatePipe(&ends[0], &ends[1], nullptr, pipe_buffer))
        return std::nullopt;
    UniqueHandle out_read(ends[0]), out_write(ends[1]);
    if (!CreatePipe(&ends[2], &ends[3], nullptr, pipe_buffer))
        return std::nullopt;
    UniqueHandle err_read(ends[2]), err_write(ends[3]);

    auto started = win32::create_process(
        *program, win32::wide_arguments(args), CREATE_NO_WINDOW,
        win32::StandardHandles{nothing.get(), out_write.get(), err_write.get()});
    // Our write ends go at once, so that a pipe ends when the tool's end goes.
    out_write.reset();
    err_write.reset();
    if (!started)
        return std::nullopt;

    // Both pipes are emptied side by side while the tool runs, so that it can
    // never stall on a full one, and once more when it has exited: all it
    // wrote is in them then. Their end is not waited for, since a process the
    // tool started (Wine's desktop, a helper the tool leaves running) may
    // hold their write ends for as long as it lives.
    std::string output;
    bool out_open = true, err_open = true;
    for (;;) {
        const DWORD waited = WaitForSingleObject(started->process.get(), read_interval_ms);
        out_open = out_open && read_held(out_read.get(), &output);
        err_open = err_open && read_held(err_read.get(), nullptr);
        if (waited != WAIT_TIMEOUT)
            return output;
    }
}

} // namespace platform
