/*
 * Turns the operation name in a page message into its enum value by searching a fixed table. Names
 * must match exactly, letter case included: "openUrl" is found, "openurl" gives nothing.
 */
#include "shell/allowed_operations.h"

#include <utility>

namespace shell {

std::optional<Operation> allowed_operation(std::string_view name) {
    static constexpr std::pair<std::string_view, Operation> allowed[] = {
        {"invoke", Operation::invoke},     {"show", Operation::show},   {"focus", Operation::focus},
        {"minimise", Operation::minimise}, {"close", Operation::close}, {"drag", Operation::drag},
        {"openUrl", Operation::open_url},
    };
    for (const auto& [allowed_name, operation] : allowed)
        if (allowed_name == name)
            return operation;
    return std::nullopt;
}

} // namespace shell
