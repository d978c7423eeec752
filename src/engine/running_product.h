// Whether the product is running, and asking it to quit before an update.
#pragma once

#include "platform/path.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Reads tasklist's CSV output (no header): true when a line names the
// product executable (ASCII letters in any case) with a valid process id
// other than `own_pid`.
bool tasklist_shows_other_process(std::string_view output, std::uint32_t own_pid);

// tasklist's arguments: the product's image name, and the given user when
// known, so that another signed-in user's product (a different install
// folder, deaf to this user's quit signal) is not waited for. The same user in
// another session still counts. Without a user name, every user's product
// counts, as a check that errs towards waiting.
std::vector<std::string> tasklist_arguments(const std::optional<std::string>& user);

// Asks tasklist whether the product runs, for this user, in a process other
// than this one. A tasklist that cannot start counts as "not running".
bool is_product_running();

// %APPDATA%\Fendrake Tweaks\quit-for-update: the product quits when it sees
// this file.
platform::Path quit_signal_path();

// How long an update waits for the product to quit before giving up.
inline constexpr std::chrono::milliseconds product_close_limit{12'000};

// Writes the quit signal and waits up to `limit` for the product to leave the
// process list; on time-out removes the signal and fails with the sentence
// that tells the user how to quit it by hand. The program always waits the
// full `product_close_limit`; only tests pass a shorter one.
std::expected<void, std::string>
close_running_product(std::chrono::milliseconds limit = product_close_limit);

} // namespace engine
