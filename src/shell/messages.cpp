/*
 * Turns the page's message texts into checked requests, and builds the JavaScript calls that carry
 * answers, events and refusals back. A message is checked from the outside in: length, JSON
 * object, id, operation, then the fields that operation takes, and the first failure ends the
 * reading. The script builders put names, values and errors into a script only through dump, so
 * quotes and line breaks in them stay inside a JSON literal.
 */
#include "shell/messages.h"

#include <nlohmann/json.hpp>

namespace shell {
namespace {

// Ordered: a result passes to the page with its keys as the command put them.
using json = nlohmann::ordered_json;

// A page message is small; anything larger is not ours.
constexpr std::size_t longest_message = 64 * 1024;
// Whole numbers up to here are exact in the page's numbers.
constexpr std::int64_t largest_id = (std::int64_t{1} << 53) - 1;

std::string dump(const json& value) {
    // Bytes that are not valid UTF-8 come out as U+FFFD; the library's default is to throw on
    // them.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The value as the page will see it, or nothing when the text is not JSON.
std::optional<json> parsed(std::string_view text) {
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

} // namespace

std::expected<Request, Refusal> parse_request(std::string_view text) {
    if (text.size() > longest_message)
        return std::unexpected(Refusal{std::nullopt, "the message is too long"});
    const auto message = parsed(text);
    if (!message || !message->is_object())
        return std::unexpected(Refusal{std::nullopt, "the message is not a JSON object"});

    const auto id_field = message->find("id");
    // An unsigned id too large for int64 turns negative in the conversion, so the lower bound
    // refuses it. 7.0 is a float to the parser and is refused too.
    if (id_field == message->end() || !id_field->is_number_integer() ||
        id_field->get<std::int64_t>() < 1 || id_field->get<std::int64_t>() > largest_id)
        return std::unexpected(Refusal{std::nullopt, "the message has no valid id"});
    const std::int64_t id = id_field->get<std::int64_t>();
    // The id is known from here on, so later refusals carry it and the earlier ones cannot.
    const auto refuse = [id](std::string error) {
        return std::unexpected(Refusal{id, std::move(error)});
    };

    const auto op_field = message->find("op");
    if (op_field == message->end() || !op_field->is_string())
        return refuse("the message names no operation");
    const auto& op_name = op_field->get_ref<const std::string&>();
    const auto operation = allowed_operation(op_name);
    if (!operation)
        return refuse("the operation \"" + op_name + "\" is not allowed");

    const char* argument_name = *operation == Operation::invoke     ? "command"
                                : *operation == Operation::open_url ? "url"
                                                                    : nullptr;
    const std::size_t expected_fields = argument_name ? 3 : 2;
    // A count of two leaves room for id and op alone. With three, {"id":7,"op":"invoke","url":"x"}
    // passes here and is refused below, where "command" is not found.
    if (message->size() != expected_fields)
        return refuse("the message has fields that \"" + op_name + "\" does not take");
    Request request{id, *operation, {}};
    if (argument_name) {
        const auto argument = message->find(argument_name);
        if (argument == message->end() || !argument->is_string())
            return refuse("\"" + op_name + "\" needs a text \"" + argument_name + "\"");
        request.argument = argument->get<std::string>();
    }
    return request;
}

std::string settle_script(std::int64_t id, const Answer& answer) {
    bool ok = answer.has_value();
    std::string value;
    if (ok) {
        // Parsed and written out again, so a result that is not JSON turns into a rejection and
        // never reaches the script as raw text.
        if (const auto result = parsed(*answer))
            value = dump(*result);
        else
            ok = false, value = dump(json("the command's result is not JSON"));
    } else {
        value = dump(json(answer.error()));
    }
    return "window.__fendrakeShell.settle(" + std::to_string(id) + "," + (ok ? "true" : "false") +
           "," + value + ")";
}

std::string event_script(std::string_view name, std::string_view json_payload) {
    const auto payload = parsed(json_payload);
    return "window.__fendrakeShell.event(" + dump(json(std::string(name))) + "," +
           (payload ? dump(*payload) : "null") + ")";
}

std::string refused_script(std::string_view error) {
    return "window.__fendrakeShell.refused(" + dump(json(std::string(error))) + ")";
}

} // namespace shell
