// Writing the package: the setup program's write step against cp.
//
// Method. This program carries the bench package (the stand-in package
// padded with random bytes to 145,608,050 bytes) in its read-only data, as
// the setup program does. The driver runs, in rounds, processes that each
// put the package into the same scratch folder on the same disk:
//   - this program in child mode, which calls platform::write_held with
//     embedded_package().bytes, exactly the pipeline's write step;
//   - `cp <package file> <folder>`.
// All are timed the same way, by the driver, from start to reaped; a child
// also reports its call alone (time, minor faults, system time). Before every
// run the output file is unlinked, outside the timing, the same way for all,
// and its size is checked afterwards. One unmeasured run of each comes first,
// so the page cache holds this program's file and the package file. The order
// rotates from round to round. Goal: median(write) <= 1.10 x median(cp),
// whole process against whole process. Last, a diagnostic: write_held a
// second time in one process, when the package's pages are already mapped.
//
//   bench_write <package file> <scratch folder> <rounds>
//   bench_write --child <write|write-again> <output file> <figures file>
#include "bench_common.h"

#include "engine/install_pipeline.h"
#include "platform/platform.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

struct Usage {
    long minor_faults;
    double system_ms;
};

Usage usage() {
    rusage u;
    ::getrusage(RUSAGE_SELF, &u);
    return {u.ru_minflt, double(u.ru_stime.tv_sec) * 1e3 + double(u.ru_stime.tv_usec) / 1e3};
}

int child(const std::string& mode, const fs::path& output, const fs::path& figures) {
    const auto bytes = engine::embedded_package().bytes;
    if (mode == "write-again") {
        (void)platform::write_held(output, bytes);
        ::unlink(output.c_str());
    }
    const Usage before = usage();
    const std::int64_t start = bench::now_ns();
    const bool ok = platform::write_held(output, bytes).has_value();
    const std::int64_t end = bench::now_ns();
    const Usage after = usage();
    std::ofstream(figures) << double(end - start) / 1e6 << " "
                           << after.minor_faults - before.minor_faults << " "
                           << after.system_ms - before.system_ms << "\n";
    return ok ? 0 : 1;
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

// What a child reported about its copy call.
struct Call {
    double ms = 0, faults = 0, system_ms = 0;
};

Call read_call(const fs::path& figures) {
    Call call;
    std::ifstream(figures) >> call.ms >> call.faults >> call.system_ms;
    return call;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--child")
        return child(argv[2], argv[3], argv[4]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_write <package file> <scratch folder> <rounds>\n");
        return 2;
    }
    const fs::path package = argv[1], scratch = argv[2];
    const int rounds = std::stoi(argv[3]);
    const std::uint64_t size = engine::embedded_package().bytes.size();
    if (output_size(package) != size) {
        std::fprintf(stderr, "the package file is not the built-in package's size\n");
        return 1;
    }
    fs::create_directories(scratch);
    const fs::path output = scratch / "Fendrake-Setup-2.9.0.exe";
    const fs::path figures = scratch / "call.txt";
    const std::string self = fs::canonical("/proc/self/exe").string();
    const auto child_args = [&](const char* mode) {
        return std::vector<std::string>{self, "--child", mode, output.string(), figures.string()};
    };
    const std::vector<std::string> cp_args = {"cp", package.string(), output.string()};

    // The write step and cp, in rotating order.
    struct Contender {
        const char* label;
        std::vector<std::string> args;
        std::vector<double> process, call, faults, system;
    };
    std::vector<Contender> contenders = {{"write_held", child_args("write"), {}, {}, {}, {}},
                                         {"cp", cp_args, {}, {}, {}, {}}};
    bool all_ok = true;
    for (const Contender& c : contenders)
        all_ok = timed(c.args, output, size).ok && all_ok;
    for (int round = 0; round < rounds; ++round) {
        std::printf("  round %d:", round + 1);
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + std::size_t(round)) % contenders.size()];
            const Run run = timed(c.args, output, size);
            all_ok = all_ok && run.ok;
            c.process.push_back(run.process_ms);
            std::printf("  %s %6.1f ms", c.label, run.process_ms);
            if (c.args.front() == "cp")
                continue;
            const Call call = read_call(figures);
            c.call.push_back(call.ms);
            c.faults.push_back(call.faults);
            c.system.push_back(call.system_ms);
        }
        std::printf("\n");
    }

    const Contender &write = contenders[0], &cp = contenders[1];
    const double write_ms = bench::median(write.process), cp_ms = bench::median(cp.process);
    const double ratio = write_ms / cp_ms;
    std::printf("  package size                          %llu bytes\n", (unsigned long long)size);
    std::printf("  write step, whole process (median)    %7.1f ms\n", write_ms);
    std::printf("  cp of the package file (median)       %7.1f ms\n", cp_ms);
    std::printf("  ratio write / cp                      %7.3f   (goal <= 1.10: %s)\n", ratio,
                bench::verdict(ratio <= 1.10));
    std::printf("  diagnostics (medians):\n");
    const auto show_call = [](const char* what, const Contender& c) {
        std::printf("    %-48s %6.1f ms, %5.0f minor faults, %5.1f ms system\n", what,
                    bench::median(c.call), bench::median(c.faults), bench::median(c.system));
    };
    show_call("write_held call alone:", write);
    Contender again{"write_held again", child_args("write-again"), {}, {}, {}, {}};
    for (int i = 0; i < 3; ++i) {
        all_ok = timed(again.args, output, size).ok && all_ok;
        const Call call = read_call(figures);
        again.call.push_back(call.ms);
        again.faults.push_back(call.faults);
        again.system.push_back(call.system_ms);
    }
    show_call("write_held again, pages already mapped (3 runs):", again);
    ::unlink(output.c_str());
    ::unlink(figures.c_str());
    if (!all_ok)
        std::printf("  WARNING: a run failed or wrote the wrong size\n");
    return all_ok ? 0 : 1;
}
