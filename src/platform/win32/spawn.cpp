/*
 * Starts a child process with a handle list that limits what it inherits. The standard handles,
 * given or the process's own, are first duplicated as inheritable copies, and the copies that
 * succeed go both into the list and into the startup information. The list, the copies and the
 * command line must all live until CreateProcessW returns. The caller then owns the process and
 * thread handles, while the copies close on return.
 */
#include "platform/win32/spawn.h"

#include "platform/win32/command_line_quoting.h"
#include "platform/win32/wide.h"

#include <memory>
#include <vector>

namespace platform::win32 {

namespace {

// An inheritable duplicate of a standard handle; null for one that is unset
// or cannot be duplicated (the child then has none there).
UniqueHandle inheritable_copy(HANDLE handle) {
    // INVALID_HANDLE_VALUE has the same value as the current process's pseudo handle, so
    // duplicating it would hand the child a handle to this process.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return {};
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return {};
    return UniqueHandle(copy);
}

} // namespace

std::vector<std::wstring> wide_arguments(const std::vector<std::string>& args) {
    std::vector<std::wstring> wide_args;
    wide_args.reserve(args.size());
    for (const std::string& arg : args)
        wide_args.push_back(wide(arg));
    return wide_args;
}

std::optional<StartedProcess> create_process(const Path& program,
                                             const std::vector<std::wstring>& args, DWORD flags,
                                             std::optional<StandardHandles> handles) {
    const StandardHandles given = handles.value_or(StandardHandles{GetStdHandle(STD_INPUT_HANDLE),
                                                                   GetStdHandle(STD_OUTPUT_HANDLE),
                                                                   GetStdHandle(STD_ERROR_HANDLE)});
    const UniqueHandle input = inheritable_copy(given.input);
    const UniqueHandle output = inheritable_copy(given.output);
    const UniqueHandle error = inheritable_copy(given.error);
    std::vector<HANDLE> inherited;
    // With a null input, for example, the list holds two handles, 16 bytes in a 64-bit build.
    for (const UniqueHandle* handle : {&input, &output, &error})
        if (*handle)
            inherited.push_back(handle->get());

    // Not const, since CreateProcessW may write into the command line buffer.
    std::wstring line = command_line_for(program.native(), args);
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    std::unique_ptr<char[]> attribute_memory;
    if (!inherited.empty()) {
        SIZE_T size = 0;
        // This call is expected to fail; it only reports the size needed for one attribute.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        attribute_memory = std::make_unique<char[]>(size);
        startup.lpAttributeList =
            reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_memory.get());
        if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size))
            return std::nullopt;
        // The list keeps a pointer to the array, not a copy, so inherited must not change or go
        // away before the process is created.
        if (!UpdateProcThreadAttribute(startup.lpAttributeList, 0,
                                       PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                       inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
            DeleteProcThreadAttributeList(startup.lpAttributeList);
            return std::nullopt;
        }
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = input.get();
        startup.StartupInfo.hStdOutput = output.get();
        startup.StartupInfo.hStdError = error.get();
        startup.StartupInfo.cb = sizeof startup;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    } else {
        // Without EXTENDED_STARTUPINFO_PRESENT the plain structure is passed, so its own size is
        // given.
        startup.StartupInfo.cb = sizeof startup.StartupInfo;
    }
    PROCESS_INFORMATION info = {};
    // A handle list works only with inheritance switched on.
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr,
                                        inherited.empty() ? FALSE : TRUE, flags, nullptr, nullptr,
                                        &startup.StartupInfo, &info);
    // Read before the cleanup below can overwrite it.
    const DWORD last_error = GetLastError();
    if (startup.lpAttributeList != nullptr)
        DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!started) {
        SetLastError(last_error); // a sharing violation is worth another try
        return std::nullopt;
    }
    return StartedProcess{UniqueHandle(info.hProcess), UniqueHandle(info.hThread)};
}

} // namespace platform::win32
