// The allowed operations: those the page may ask of the program. Anything
// not named here is refused.
#pragma once

#include <optional>
#include <string_view>

namespace shell {

enum class Operation { invoke, show, focus, minimise, close, drag, open_url };

// The operation a page message names, or nothing when it is not allowed.
std::optional<Operation> allowed_operation(std::string_view name);

} // namespace shell
