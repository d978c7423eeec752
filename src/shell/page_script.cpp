#include "shell/page_script.h"

namespace shell {
namespace {

// shell.js as the build read it.
constexpr std::string_view shell_js =
#include "shell_js.inc"
    ;

} // namespace

std::string injected_script(std::string_view post_function) {
    return std::string(shell_js) + "(" + std::string(post_function) + ");\n";
}

} // namespace shell
