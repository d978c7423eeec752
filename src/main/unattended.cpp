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

bool remove_earlier_result() {
    const auto file = result_file();
    if (!file)
        return true;
    // A file that a reader holds open may not go; emptied, it says nothing
    // (never through a link, never another name of a hard-linked file).
    // Someone else's file, which this user can neither delete nor replace,
    // stays and says what it says.
    return platform::delete_file(*file) || !platform::exists(*file) ||
           platform::write_file_atomically(*file, {});
}

int run_unattended() {
    engine::SilentReporter silent;
    const auto outcome = engine::run_install(silent);
    // Replaced atomically: a caller watching for the file never reads a
    // half-written line. A line that could not be written leaves whatever
    // stands at the name (another user's file, say) to be read as this
    // run's: the exit code then says failure, whatever the install did.
    const auto file = result_file();
    const bool recorded = file && platform::write_file_atomically(*file, result_line(outcome));
    return outcome && recorded ? 0 : 1;
}

} // namespace entry
