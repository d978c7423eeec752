// The message envelope between the page's injected script and the program.
//
// Page to program, one JSON object per message:
//   {"id": 7, "op": "invoke", "command": "info"}
//   {"id": 8, "op": "openUrl", "url": "https://..."}
//   {"id": 9, "op": "show"}            (focus, minimise, close, drag alike)
// Program to page, as scripts run in the page:
//   window.__fendrakeShell.settle(7, true, <result JSON>)
//   window.__fendrakeShell.event("progress", 42.0)
//   window.__fendrakeShell.refused("<error>")
#pragma once

#include "shell/allowed_operations.h"
#include "shell/shell.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct Request {
    std::int64_t id;
    Operation operation;
    std::string argument; // the command's name or the address; empty otherwise
};

// Why a message was refused, and the request to answer when it could be told.
struct Refusal {
    std::optional<std::int64_t> id;
    std::string error;
};

// Reads one page message. Refuses text that is not a JSON object, an id that
// is not a positive whole number, an operation not allowed, a
// missing or wrongly typed argument, and any field the operation does not
// take.
std::expected<Request, Refusal> parse_request(std::string_view text);

// The script that settles request `id` in the page: resolved with the
// answer's JSON, or rejected with its error string. A result that is not
// valid JSON rejects instead.
std::string settle_script(std::int64_t id, const Answer& answer);

// The script that delivers an event; a payload that is not valid JSON goes
// out as null.
std::string event_script(std::string_view name, std::string_view json_payload);

// The script that tells the page a message was refused without an id.
std::string refused_script(std::string_view error);

} // namespace shell
