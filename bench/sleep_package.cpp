// A package for the overhead bench that installs nothing: it sleeps for
// $BENCH_PACKAGE_SLEEP_MS (default 2000) and appends "package <start> <end>"
// (CLOCK_MONOTONIC, ns) to $BENCH_TIMES_LOG, its end taken just before it exits.
#include "bench_common.h"

int main(int argc, char** argv) {
    const std::int64_t start = bench::now_ns();
    if (argc != 3 || std::strcmp(argv[1], "/S") != 0 || std::strcmp(argv[2], "/currentuser") != 0)
        return 2;
    const char* knob = std::getenv("BENCH_PACKAGE_SLEEP_MS");
    const long ms = knob ? std::atol(knob) : 2000;
    const timespec pause = {ms / 1000, (ms % 1000) * 1'000'000};
    ::nanosleep(&pause, nullptr);
    bench::log_times("BENCH_TIMES_LOG", "package", start, bench::now_ns());
    return 0;
}
