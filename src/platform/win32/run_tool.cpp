// Running a system tool hidden and collecting what it prints.
#include "platform/platform.h"

#include "platform/win32/spawn.h"

#include <string>
#include <thread>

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

// Reads a pipe to its end, keeping what it reads when asked to.
void read_to_end(HANDLE pipe, std::string* sink) {
    char buffer[64 * 1024];
    DWORD n;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
        if (sink != nullptr)
            sink->append(buffer, n);
}

} // namespace

std::optional<std::string> run_tool(Tool tool, const std::vector<std::string>& args) {
    const auto program = tool_path(tool);
    if (!program)
        return std::nullopt;
    const UniqueHandle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
    HANDLE ends[4];
    if (!CreatePipe(&ends[0], &ends[1], nullptr, 0))
        return std::nullopt;
    UniqueHandle out_read(ends[0]), out_write(ends[1]);
    if (!CreatePipe(&ends[2], &ends[3], nullptr, 0))
        return std::nullopt;
    UniqueHandle err_read(ends[2]), err_write(ends[3]);

    auto started = win32::create_process(
        *program, win32::wide_arguments(args), CREATE_NO_WINDOW,
        win32::StandardHandles{nothing.get(), out_write.get(), err_write.get()});
    // Our write ends go at once, so that the reads end when the tool's do.
    out_write.reset();
    err_write.reset();
    if (!started)
        return std::nullopt;

    // Both pipes are drained side by side, so the tool can never stall on a
    // full one.
    std::thread errors([&] { read_to_end(err_read.get(), nullptr); });
    std::string output;
    read_to_end(out_read.get(), &output);
    errors.join();
    WaitForSingleObject(started->process.get(), INFINITE);
    return output;
}

} // namespace platform
