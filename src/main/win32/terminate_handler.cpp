// What runs when an exception escapes or a noexcept function throws: a
// broken invariant, which ends the process at once. The C++ runtime's
// default handler is this function; the library's own version prints the
// exception's demangled type name and so brings in the demangler (about
// 46 KB) for a program that has no console to print to. Defining it here
// keeps the library's version out of the link.
#include <cstdlib>

namespace __gnu_cxx {
[[noreturn]] void __verbose_terminate_handler() {
    std::abort();
}
} // namespace __gnu_cxx
