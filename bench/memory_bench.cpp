// Peak private memory of a whole unattended run.
//
// Method. Starts "<setup program> --auto" with the environment it is given
// (bench/run.sh prepares a throw-away user area and puts the stand-ins first
// on PATH) and, until the process is reaped, samples about once a
// millisecond its /proc/<pid>/status (RssAnon, RssFile) and every tenth time
// its /proc/<pid>/smaps_rollup (Anonymous). Private memory is the anonymous
// resident memory: the built-in package's pages, mapped from the program's
// file while it is written, are file pages and show as RssFile instead. Only
// the setup process is sampled, not its children. Goal: peak RssAnon < 16 MB.
//
//   bench_memory <setup program>
#include "bench_common.h"

#include <charconv>
#include <string>
#include <string_view>

namespace {

// The whole of a small /proc file; empty when it cannot be read (as for a
// process that has exited but is not reaped yet).
std::string slurp(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(fd);
    return text;
}

// The number of kB after "<field>:" in a /proc text; 0 when absent.
long field_kb(std::string_view text, std::string_view field) {
    const std::string key = "\n" + std::string(field) + ":";
    const auto at = text.find(key);
    if (at == std::string_view::npos)
        return 0;
    auto rest = text.substr(at + key.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    long kb = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), kb);
    return kb;
}

// Kibibytes as megabytes of 1,000,000 bytes, the stricter reading of the goal.
double mb(long kb) {
    return double(kb) * 1024 / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_memory <setup program>\n");
        return 2;
    }
    const std::int64_t start = bench::now_ns();
    const pid_t pid = bench::start({argv[1], "--auto"});
    if (pid < 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[1]);
        return 1;
    }
    const std::string proc = "/proc/" + std::to_string(pid);
    long peak_anon = 0, peak_rollup = 0, peak_file = 0, samples = 0;
    int status = 0;
    for (;;) {
        const std::string text = slurp(proc + "/status");
        if (!text.empty()) {
            peak_anon = std::max(peak_anon, field_kb(text, "RssAnon"));
            peak_file = std::max(peak_file, field_kb(text, "RssFile"));
            // smaps_rollup walks every page table entry of the process (the
            // mapped package among them): read it less often.
            if (samples++ % 10 == 0)
                peak_rollup =
                    std::max(peak_rollup, field_kb(slurp(proc + "/smaps_rollup"), "Anonymous"));
        }
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        const timespec millisecond = {0, 1'000'000};
        ::nanosleep(&millisecond, nullptr);
    }
    const double seconds = double(bench::now_ns() - start) / 1e9;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::printf("  run: exit code %d, %.2f s, %ld samples (one per %.2f ms)\n", code, seconds,
                samples, samples ? seconds * 1e3 / double(samples) : 0.0);
    std::printf("  peak RssAnon (status)                 %7.2f MB\n", mb(peak_anon));
    std::printf("  peak Anonymous (smaps_rollup)         %7.2f MB\n", mb(peak_rollup));
    std::printf("  peak RssFile (mapped file pages)      %7.2f MB   (shared, not private)\n",
                mb(peak_file));
    const bool met = mb(std::max(peak_anon, peak_rollup)) < 16;
    std::printf("  peak private memory                   %7.2f MB   (goal < 16 MB: %s)\n",
                mb(std::max(peak_anon, peak_rollup)), bench::verdict(met));
    return code == 0 ? 0 : 1;
}
