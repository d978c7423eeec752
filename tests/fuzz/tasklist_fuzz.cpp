// Fuzzes the reading of tasklist's output through properties, with no second
// parser: the input drives a writer of lines, some naming the product with a
// process id the way tasklist does, the others spoiled in one way each, and
// the reader must see exactly the written ids other than our own. Any bytes
// at all also split at a line end without changing the answer.
#include "engine/running_product.h"
#include "fuzz_support.h"

#include <string>

namespace {

constexpr std::string_view product = "Fendrake Tweaks.exe";

// The fuzzer's bytes, read front to back; zeros once they run out.
struct Input {
    const std::uint8_t* data;
    std::size_t size;

    bool empty() const { return size == 0; }
    std::uint8_t byte() {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::uint32_t u32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }
};

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The product's name with the letters the mask picks in the other case.
std::string name_in_mixed_case(std::uint8_t mask) {
    std::string name(product);
    for (std::size_t i = 0; i < name.size(); ++i)
        if (is_ascii_letter(name[i]) && (mask >> (i % 8) & 1))
            name[i] ^= 0x20;
    return name;
}

// A process id as tasklist could write it: maybe a "+", maybe leading zeros.
std::string written_id(std::uint64_t id, std::uint8_t style) {
    std::string text = std::to_string(id);
    text.insert(0, std::size_t(style >> 1 & 3), '0');
    if (style & 1)
        text.insert(0, 1, '+');
    return text;
}

std::string line(const std::string& name, const std::string& id, bool more_fields) {
    return "\"" + name + "\",\"" + id + "\"" +
           (more_fields ? ",\"Console\",\"1\",\"80,000 K\"" : "");
}

struct Output {
    std::string text;
    bool shows_other = false; // a written id other than our own
    bool ended = false;       // nothing may follow the last line
};

// A line that names the product with a well-formed id.
void write_product_line(Input& in, Output& out, std::uint32_t own_pid) {
    const std::uint32_t id = in.u32();
    const std::uint8_t style = in.byte();
    out.text += line(name_in_mixed_case(in.byte()), written_id(id, style), style & 8);
    out.shows_other |= id != own_pid;
    if ((style & 32) && in.empty()) // the last line may have no line end
        return;
    out.text += style & 16 ? "\r\n" : "\n";
}

// A line that comes close to naming the product and must not count.
void write_spoiled_line(Input& in, Output& out) {
    const std::uint8_t how = in.byte();
    const std::uint8_t style = in.byte();
    const std::uint8_t b = in.byte();
    std::string name = name_in_mixed_case(in.byte());
    std::string id = written_id(in.u32(), style);
    switch (how % 6) {
    case 0: { // one letter of the name is another character
        const std::size_t at = b % name.size();
        char other = char(in.byte());
        if ((other | 0x20) == (name[at] | 0x20) && (is_ascii_letter(other) || other == name[at]))
            other = '_';
        name[at] = other;
        break;
    }
    case 1: { // a character in the id that is not a digit
        // A quote at either end is stripped, a "+" in front is a sign and a
        // LF would end the line: those bytes write a "-" instead.
        const bool could_read = b == '"' || b == '+' || b == '\n' || (b >= '0' && b <= '9');
        id.insert(in.byte() % (id.size() + 1), 1, could_read ? '-' : char(b));
        break;
    }
    case 2: // an id beyond 32 bits
        id = written_id(std::uint64_t(1) << 32 | in.u32() | std::uint64_t(b) << 33, style);
        break;
    case 3: // no id at all
        id = style & 1 ? "+" : "";
        break;
    case 4: { // not tasklist's separator
        static constexpr const char* separators[] = {",", "\";\"", "\", \"", "\"\t\""};
        out.text += "\"" + name + separators[b % 4] + id + "\"\n";
        return;
    }
    case 5: // the last line ends with a lone CR, which belongs to the id
        out.text += line(name, id, false) + "\r";
        out.ended = true;
        return;
    }
    out.text += line(name, id, style & 8) + (style & 16 ? "\r\n" : "\n");
}

// Any bytes but the quote that tasklist's separator needs, so no line of
// them can name the product; they end at a LF of their own.
void write_noise(Input& in, Output& out) {
    for (std::size_t n = in.byte(); n > 0 && !in.empty(); --n)
        if (const char c = char(in.byte()); c != '"')
            out.text += c;
    out.text += '\n';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using engine::tasklist_shows_other_process;

    // Whatever the bytes, lines are read one by one: cut after a LF, the two
    // halves together give what the whole gives.
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::uint32_t some_pid =
        size >= 4 ? std::uint32_t(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3] : 0;
    if (const std::size_t cut = raw.find('\n'); cut != std::string_view::npos)
        fuzz::check(tasklist_shows_other_process(raw, some_pid) ==
                        (tasklist_shows_other_process(raw.substr(0, cut + 1), some_pid) ||
                         tasklist_shows_other_process(raw.substr(cut + 1), some_pid)),
                    "each line is read on its own");

    Input in{data, size};
    const std::uint32_t own_pid = in.u32();
    Output out;
    while (!in.empty() && !out.ended) {
        switch (in.byte() % 3) {
        case 0:
            write_product_line(in, out, own_pid);
            break;
        case 1:
            write_spoiled_line(in, out);
            break;
        default:
            write_noise(in, out);
            break;
        }
    }
    fuzz::check(tasklist_shows_other_process(out.text, own_pid) == out.shows_other,
                "exactly the written ids other than our own are seen");
    return 0;
}
