// What the process settles before anything else runs.
#include "platform/platform.h"

#include <csignal>

namespace platform {

void prepare_process() {
    // A file-size limit must make the package write fail as a write (EFBIG),
    // so the user gets the free-space sentence, not a silent death.
    std::signal(SIGXFSZ, SIG_IGN);
    // An ignored SIGCHLD, inherited from the parent, would reap the package
    // behind our back and hide its exit code for ever.
    std::signal(SIGCHLD, SIG_DFL);
}

} // namespace platform
