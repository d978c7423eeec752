#include "main/modes.h"

namespace entry {

// The window arrives with the web-view shell; until then the windowed mode
// cannot start and says so.
std::expected<void, std::string> run_windowed() {
    return std::unexpected(std::string("this build has no window; use --auto"));
}

} // namespace entry
