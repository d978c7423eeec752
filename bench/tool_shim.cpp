// A powershell.exe put first on PATH by the overhead bench: runs the real
// stand-in ($BENCH_REAL_POWERSHELL) with the same arguments and inherited
// standard handles, waits for it, and appends "powershell <start> <end>"
// (CLOCK_MONOTONIC, ns) to $BENCH_TIMES_LOG, so that the bench can take the
// PowerShell runs out of the engine's own time. Exits with the stand-in's status.
#include "bench_common.h"

int main(int argc, char** argv) {
    const std::int64_t start = bench::now_ns();
    const char* real = std::getenv("BENCH_REAL_POWERSHELL");
    if (real == nullptr || argc < 1)
        return 127;
    std::vector<std::string> args(argv, argv + argc);
    args[0] = real;
    const pid_t pid = bench::start(args);
    const int status = pid < 0 ? 127 : bench::reap(pid);
    bench::log_times("BENCH_TIMES_LOG", "powershell", start, bench::now_ns());
    return status < 0 ? 1 : status;
}
