// A timing shim that the overhead bench puts first on PATH under the names
// "powershell.exe" and "tasklist": runs the real stand-in of the same name
// from $BENCH_REAL_DIR with the same arguments and inherited standard
// handles, waits for it, and appends "<name> <start> <end>" (CLOCK_MONOTONIC,
// ns) to $BENCH_TIMES_LOG, so that the bench can tell the engine's own time
// from the tools' runs. Exits with the stand-in's status.
#include "bench_common.h"

#include <string>

int main(int argc, char** argv) {
    const std::int64_t start = bench::now_ns();
    const char* real_dir = std::getenv("BENCH_REAL_DIR");
    if (real_dir == nullptr || argc < 1)
        return 127;
    const std::string self = argv[0];
    const std::string name = self.substr(self.rfind('/') + 1);
    std::vector<std::string> args(argv, argv + argc);
    args[0] = std::string(real_dir) + "/" + name;
    const pid_t pid = bench::start(args);
    const int status = pid < 0 ? 127 : bench::reap(pid);
    bench::log_times("BENCH_TIMES_LOG", name.c_str(), start, bench::now_ns());
    return status < 0 ? 1 : status;
}
