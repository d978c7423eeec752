// The product version a file carries, as PowerShell's
// (Get-Item -LiteralPath <path>).VersionInfo.ProductVersion shows it, here
// the POSIX demo product's version marker (version_query_posix.cpp).
#pragma once

#include <optional>
#include <string>

namespace version_query {

// Nothing when the file does not exist; the empty text when it carries no
// product version (a folder, a file without a version resource).
std::optional<std::string> product_version(const std::string& path);

} // namespace version_query
