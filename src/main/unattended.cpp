#include "engine/install_pipeline.h"
#include "engine/names.h"
#include "main/modes.h"

namespace entry {

void remove_earlier_result() {
    const auto temp = platform::temp_folder();
    if (!temp)
        return;
    // A file that a reader holds open may not go; emptied, it says nothing.
    const auto file = *temp / names::result_file();
    if (!platform::delete_file(file) && platform::exists(file))
        platform::write_file(file, {});
}

int run_unattended() {
    engine::SilentReporter silent;
    const auto outcome = engine::run_install(silent);
    // Replaced atomically: a caller watching for the file never reads a
    // half-written line. A failure to write is not reported anywhere.
    if (const auto temp = platform::temp_folder())
        platform::write_file_atomically(*temp / platform::text_path(names::result_file()),
                                        result_line(outcome));
    return outcome ? 0 : 1;
}

} // namespace entry
