/*
 * Wraps the bytes between two externally defined symbols in a span, without copying them, and
 * hands that package to the general run_install with its default close limit.
 */
#include "engine/install_pipeline.h"

#ifndef FENDRAKE_EXPECTED_INSTALLED_SIZE
#error "FENDRAKE_EXPECTED_INSTALLED_SIZE is set by the build"
#endif

extern "C" const std::byte fendrake_package_begin[];
extern "C" const std::byte fendrake_package_end[];

namespace engine {

Package embedded_package() {
    return {std::span(fendrake_package_begin, fendrake_package_end),
            FENDRAKE_EXPECTED_INSTALLED_SIZE};
}

InstallResult run_install(ProgressReporter& reporter) {
    return run_install(reporter, embedded_package());
}

} // namespace engine
