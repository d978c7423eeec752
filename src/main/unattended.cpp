#include "engine/install_pipeline.h"
#include "engine/names.h"
#include "main/modes.h"

namespace entry {
namespace {

std::optional<platform::Path> result_file() {
    const auto temp = platform::temp_folder();
    if (!temp)
        return std::nullopt;
    return *temp / platform::text_path(names::result_file);
}

} // namespace

void remove_earlier_result() {
    const auto file = result_file();
    // A file that a reader holds open may not go; emptied, it says nothing
    // (never through a link, never another name of a hard-linked file).
    if (file && !platform::delete_file(*file) && platform::exists(*file))
        platform::write_file_atomically(*file, {});
}

int run_unattended() {
    engine::SilentReporter silent;
    const auto outcome = engine::run_install(silent);
    // Replaced atomically: a caller watching for the file never reads a
    // half-written line. A failure to write is not reported anywhere.
    if (const auto file = result_file())
        platform::write_file_atomically(*file, result_line(outcome));
    return outcome ? 0 : 1;
}

} // namespace entry
