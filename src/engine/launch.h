// Opening the installed product.
#pragma once

#include <expected>
#include <string>

namespace engine {

// Opens the product executable with its default action, preferring the
// folder of this process's last install. Does not wait for the product.
std::expected<void, std::string> launch_product();

} // namespace engine
