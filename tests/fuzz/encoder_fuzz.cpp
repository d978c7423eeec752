// Fuzzes the program's script encoder against the PowerShell stand-in's
// decoder: any text, once encoded for -EncodedCommand, decodes to the same
// text (after the lossy UTF-8 reading the encoder applies to its input),
// and the stand-in's Base64 decoder undoes the program's Base64 exactly.
// The other way, an answer printed in the scripts' ASCII escapes (the
// stand-in's printer) decodes in the program to the text, trimmed; and the
// program's decoder, given anything, gives valid UTF-8 or nothing.
#include "encoded_command.h"
#include "engine/script_runner.h"
#include "fuzz_support.h"
#include "printed_answer.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string encoded = text::base64(text::utf16le_bytes(input));
    const auto decoded = encoded_command::decode(encoded);
    fuzz::check(decoded.has_value(), "the stand-in accepts every encoded script");
    fuzz::check(*decoded == text::utf8_lossy(input), "round trip gives the text back");

    const auto bytes = encoded_command::base64_decode(text::base64(input));
    fuzz::check(bytes.has_value() && *bytes == input, "Base64 round trip gives the bytes back");

    // The decoder also meets whatever a broken caller might send.
    if (const auto script = encoded_command::decode(input)) {
        fuzz::check(fuzz::valid_utf8(*script), "a decoded script is valid UTF-8");
        const auto again = encoded_command::decode(text::base64(text::utf16le_bytes(*script)));
        fuzz::check(again == script, "a decoded script survives another round trip");
    }

    const std::string lossy = text::utf8_lossy(input);
    const auto answer = engine::decode_printed_ascii(powershell_scripts::printed_in_ascii(lossy));
    fuzz::check(answer == text::trim_white_space(lossy),
                "an answer printed in ASCII decodes to the text");
    if (const auto read = engine::decode_printed_ascii(input))
        fuzz::check(fuzz::valid_utf8(*read), "a decoded answer is valid UTF-8");
    return 0;
}
