// Fuzzes the decoding of outside bytes as UTF-8 and the trimming of white
// space: the output is always valid UTF-8, agrees with an independent
// decoder, is stable when decoded again, and trimming leaves no White_Space
// at either end while removing nothing else.
#include "text/text.h"
#include "fuzz_support.h"

namespace {

bool white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::u32string characters(std::string_view valid) {
    std::u32string out;
    for (std::size_t i = 0; i < valid.size();)
        out += *fuzz::decode_one(valid, i);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string decoded = text::utf8_lossy(input);
    fuzz::check(fuzz::valid_utf8(decoded), "utf8_lossy gives valid UTF-8");
    fuzz::check(decoded == fuzz::lossy(input), "utf8_lossy agrees with the reference decoder");
    fuzz::check(text::utf8_lossy(decoded) == decoded, "decoding again changes nothing");
    if (fuzz::valid_utf8(input))
        fuzz::check(decoded == input, "valid input passes unchanged");

    const std::string trimmed = text::trim_white_space(decoded);
    fuzz::check(fuzz::valid_utf8(trimmed), "trimmed text is valid UTF-8");
    const std::u32string all = characters(decoded), kept = characters(trimmed);
    std::size_t first = 0, end = all.size();
    while (first < end && white_space(all[first]))
        ++first;
    while (end > first && white_space(all[end - 1]))
        --end;
    fuzz::check(kept == all.substr(first, end - first),
                "trimming removes exactly the White_Space at both ends");
    fuzz::check(text::trim_white_space(trimmed) == trimmed, "trimming twice changes nothing");

    // The UTF-16 path must agree: there and back gives the same text.
    fuzz::check(text::utf16_to_utf8_lossy(text::utf8_to_utf16(input)) == decoded,
                "UTF-16 round trip equals the lossy decoding");

    // Arbitrary code units (unpaired surrogates included) still give valid UTF-8.
    std::u16string units(size / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k)
        units[k] = char16_t(data[2 * k] | (data[2 * k + 1] << 8));
    fuzz::check(fuzz::valid_utf8(text::utf16_to_utf8_lossy(units)),
                "UTF-16 to UTF-8 gives valid UTF-8");
    return 0;
}
