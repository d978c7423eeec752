// Writing the package: the setup program's write step against cp.
//
// Method. This program carries the bench package (the stand-in package
// padded with random bytes to 145,608,050 bytes) in its read-only data, as
// the setup program does. The driver runs, in pairs, two processes that each
// put the package into the same scratch folder on the same disk:
//   - this program in child mode, which calls platform::write_file with
//     embedded_package().bytes, exactly the pipeline's write step;
//   - `cp <package file> <folder>`.
// Both are timed the same way, by the driver, from start to reaped; the child
// also reports the time of the write_file call alone. Before every run the
// output file is unlinked, outside the timing, the same way for both, and its
// size is checked afterwards. One unmeasured run of each comes first, so the
// page cache holds this program's file and the package file. The order within
// a pair alternates. Goal: median(write) <= 1.10 x median(cp).
//
//   bench_write <package file> <scratch folder> <pairs>
//   bench_write --child <output file> <timing file>     (child mode)
#include "bench_common.h"

#include "engine/install_pipeline.h"
#include "platform/platform.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

int child(const fs::path& output, const fs::path& timing) {
    const auto bytes = engine::embedded_package().bytes;
    const std::int64_t start = bench::now_ns();
    const auto result = platform::write_file(output, bytes);
    const std::int64_t end = bench::now_ns();
    std::ofstream(timing) << (end - start) << "\n";
    return result == platform::WriteResult::written ? 0 : 1;
}

std::uint64_t output_size(const fs::path& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

struct Run {
    double process_ms;
    bool ok;
};

Run timed(const std::vector<std::string>& args, const fs::path& output, std::uint64_t size) {
    ::unlink(output.c_str());
    const std::int64_t start = bench::now_ns();
    const pid_t pid = bench::start(args);
    const int status = pid < 0 ? -1 : bench::reap(pid);
    const std::int64_t end = bench::now_ns();
    return {double(end - start) / 1e6, status == 0 && output_size(output) == size};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child")
        return child(argv[2], argv[3]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_write <package file> <scratch folder> <pairs>\n");
        return 2;
    }
    const fs::path package = argv[1], scratch = argv[2];
    const int pairs = std::stoi(argv[3]);
    const std::uint64_t size = engine::embedded_package().bytes.size();
    if (output_size(package) != size) {
        std::fprintf(stderr, "the package file is not the built-in package's size\n");
        return 1;
    }
    fs::create_directories(scratch);
    const fs::path output = scratch / "Fendrake-Setup-2.9.0.exe";
    const fs::path timing = scratch / "write-call-ns.txt";
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::vector<std::string> write_args = {self, "--child", output.string(), timing.string()};
    const std::vector<std::string> cp_args = {"cp", package.string(), output.string()};

    const auto read_call_ms = [&] {
        double ns = 0;
        std::ifstream(timing) >> ns;
        return ns / 1e6;
    };

    bool all_ok = timed(write_args, output, size).ok && timed(cp_args, output, size).ok;
    std::vector<double> writes, copies, calls;
    for (int i = 0; i < pairs; ++i) {
        Run w, c;
        if (i % 2 == 0) {
            w = timed(write_args, output, size);
            c = timed(cp_args, output, size);
        } else {
            c = timed(cp_args, output, size);
            w = timed(write_args, output, size);
        }
        all_ok = all_ok && w.ok && c.ok;
        writes.push_back(w.process_ms);
        copies.push_back(c.process_ms);
        calls.push_back(read_call_ms());
        std::printf("  pair %d: write %7.1f ms (write_file call %7.1f ms), cp %7.1f ms\n", i + 1,
                    w.process_ms, calls.back(), c.process_ms);
    }
    ::unlink(output.c_str());
    ::unlink(timing.c_str());

    const double write_ms = bench::median(writes), cp_ms = bench::median(copies);
    const double ratio = write_ms / cp_ms;
    std::printf("  package size                          %llu bytes\n", (unsigned long long)size);
    std::printf("  write step, whole process (median)    %7.1f ms\n", write_ms);
    std::printf("  write_file call alone (median)        %7.1f ms\n", bench::median(calls));
    std::printf("  cp of the package file (median)       %7.1f ms\n", cp_ms);
    std::printf("  ratio write / cp                      %7.3f   (goal <= 1.10: %s)\n", ratio,
                bench::verdict(ratio <= 1.10));
    if (!all_ok)
        std::printf("  WARNING: a run failed or wrote the wrong size\n");
    return all_ok ? 0 : 1;
}
