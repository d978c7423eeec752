// What runs when an exception escapes or a noexcept function throws: a
// broken invariant, which ends the process at once. Defining the runtime's
// handler variable here keeps the library's default, which prints the
// exception's demangled type name, out of the program, and with it the
// demangler (about 46 KB). The program has no console to print to anyway.
#include <cstdlib>
#include <exception>

namespace __cxxabiv1 {
[[noreturn]] static void abort_process() {
    std::abort();
}
std::terminate_handler __terminate_handler = abort_process;
} // namespace __cxxabiv1
