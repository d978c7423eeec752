// A candidate for the POSIX write step, measured by the write bench next to
// platform::write_file: the same file, the same bytes from the same memory,
// moved by the kernel instead of copied by a write() from user memory.
#pragma once

#include "platform/platform.h"

namespace bench {

platform::WriteResult write_file_spliced(const std::filesystem::path& path,
                                         std::span<const std::byte> bytes);

} // namespace bench
