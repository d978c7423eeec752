// Engine overhead: what a whole run_install costs beyond the package's own
// run and the PowerShell runs.
//
// Method. run_install is called in this process, once per run, in a fresh
// throw-away user area (LOCALAPPDATA, APPDATA, TMPDIR, file registry), with
// the bench's powershell.exe shim first on PATH and the stand-ins after it.
// The package is the bench's sleep package, which installs nothing and logs
// its CLOCK_MONOTONIC start and end; the shim logs the start and end of every
// PowerShell run (the stand-in runs as its child). Per run:
//   total       wall time of the run_install call (steady_clock)
//   package     the package's logged end - start
//   powershell  sum of the shim's logged end - start
//   overhead    total - package - powershell         goal <= 0.3 s
//   cpu         this process's user + system time over the call
//               (getrusage RUSAGE_SELF, which leaves children out)  goal <= 50 ms
//   notice      time of the "Checking…" report - the package's logged end
//                                                     goal <= 10 ms
// The judged case is an update that succeeds: the product (the stand-in demo
// product, version 2.9.0.0) and its registry records are in place before the
// run, so the run goes through every step to "Done". A fresh case (empty
// user area; it ends with the unfinished sentence, since the sleep package
// installs nothing) is printed too. Medians over the runs.
//
//   bench_overhead <stand-ins folder> <shim folder> <sleep package> <scratch> <runs> <sleep ms>
#include "bench_common.h"

#include "engine/install_pipeline.h"
#include "engine/names.h"
#include "file_registry.h"
#include "standin_names.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

struct Report {
    std::int64_t ns;
    double percent;
    std::string stage;
};

struct TimingReporter final : engine::ProgressReporter {
    std::vector<Report> reports;
    void report(double percent, std::string_view stage) override {
        reports.push_back({bench::now_ns(), percent, std::string(stage)});
    }
};

struct Figures {
    double total_ms, package_ms, powershell_ms, overhead_ms, cpu_ms, notice_ms;
    int powershell_runs;
    std::string outcome;
};

double cpu_ms() {
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](timeval t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Setup {
    fs::path standins, shim, scratch;
    std::string original_path;
};

// A fresh user area; for an update, with the product and its records in place.
fs::path prepare(const Setup& setup, const std::string& name, bool update) {
    const fs::path root = setup.scratch / name;
    fs::remove_all(root);
    for (const char* sub : {"LocalAppData", "AppData", "Temp", "Registry"})
        fs::create_directories(root / sub);
    const fs::path registry = root / "Registry";
    const fs::path folder = root / "LocalAppData" / "Programs" / "Fendrake Tweaks";
    if (update) {
        fs::create_directories(folder);
        fs::copy_file(setup.standins / names::product_executable(),
                      folder / names::product_executable());
        const std::string key(standin::package_key_name);
        file_registry::set_value(registry, std::string(standin::uninstall_root) + "/" + key,
                                 "DisplayName", "Fendrake Tweaks 2.9.0");
        file_registry::set_value(registry, std::string(standin::software_root) + "/" + key,
                                 "InstallLocation", folder.string());
    }
    ::setenv("LOCALAPPDATA", (root / "LocalAppData").c_str(), 1);
    ::setenv("APPDATA", (root / "AppData").c_str(), 1);
    ::setenv("TMPDIR", (root / "Temp").c_str(), 1);
    ::setenv("FENDRAKE_REGISTRY", registry.c_str(), 1);
    ::setenv("BENCH_TIMES_LOG", (root / "times.log").c_str(), 1);
    return root;
}

Figures run_once(const Setup& setup, const engine::Package& package, const std::string& name,
                 bool update) {
    const fs::path root = prepare(setup, name, update);
    TimingReporter reporter;
    reporter.reports.reserve(64);

    const double cpu_before = cpu_ms();
    const std::int64_t start = bench::now_ns();
    const engine::InstallResult result = engine::run_install(reporter, package);
    const std::int64_t end = bench::now_ns();
    const double cpu_after = cpu_ms();

    Figures f{};
    f.total_ms = double(end - start) / 1e6;
    f.cpu_ms = cpu_after - cpu_before;
    std::int64_t package_end = 0;
    std::istringstream log(read_text(root / "times.log"));
    std::string what;
    for (long long from, to; log >> what >> from >> to;) {
        if (what == "package") {
            f.package_ms += double(to - from) / 1e6;
            package_end = to;
        } else if (what == "powershell") {
            f.powershell_ms += double(to - from) / 1e6;
            ++f.powershell_runs;
        }
    }
    f.overhead_ms = f.total_ms - f.package_ms - f.powershell_ms;
    f.notice_ms = -1;
    for (const Report& r : reporter.reports)
        if (r.stage == names::stage_checking && package_end != 0)
            f.notice_ms = double(r.ns - package_end) / 1e6;
    f.outcome = result ? "installed" : result.error();
    fs::remove_all(root);
    return f;
}

bool summarise(const char* label, const std::vector<Figures>& runs, bool judged) {
    const auto med = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures& f : runs)
            values.push_back(f.*field);
        return bench::median(values);
    };
    const double overhead = med(&Figures::overhead_ms), cpu = med(&Figures::cpu_ms),
                 notice = med(&Figures::notice_ms);
    std::printf("  %s, median of %zu runs:\n", label, runs.size());
    std::printf("    total wall time                     %8.1f ms\n", med(&Figures::total_ms));
    std::printf("    package run                         %8.1f ms\n", med(&Figures::package_ms));
    std::printf("    PowerShell runs (%d)                 %8.1f ms\n",
                runs.empty() ? 0 : runs.front().powershell_runs, med(&Figures::powershell_ms));
    const bool overhead_met = overhead <= 300, cpu_met = cpu <= 50,
               notice_met = notice >= 0 && notice <= 10;
    if (judged) {
        std::printf("    overhead                            %8.1f ms   (goal <= 300 ms: %s)\n",
                    overhead, bench::verdict(overhead_met));
        std::printf("    setup process CPU                   %8.1f ms   (goal <= 50 ms: %s)\n", cpu,
                    bench::verdict(cpu_met));
        std::printf("    exit noticed after                  %8.2f ms   (goal <= 10 ms: %s)\n",
                    notice, bench::verdict(notice_met));
    } else {
        std::printf("    overhead                            %8.1f ms\n", overhead);
        std::printf("    setup process CPU                   %8.1f ms\n", cpu);
        std::printf("    exit noticed after                  %8.2f ms\n", notice);
    }
    return overhead_met && cpu_met && notice_met;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: bench_overhead <stand-ins folder> <shim folder> <sleep "
                             "package> <scratch> <runs> <sleep ms>\n");
        return 2;
    }
    const char* path = std::getenv("PATH");
    Setup setup{fs::absolute(argv[1]), fs::absolute(argv[2]), fs::absolute(argv[4]),
                path ? path : "/usr/bin:/bin"};
    const int runs = std::stoi(argv[5]);
    ::setenv(
        "PATH",
        (setup.shim.string() + ":" + setup.standins.string() + ":" + setup.original_path).c_str(),
        1);
    ::setenv("BENCH_REAL_POWERSHELL", (setup.standins / "powershell.exe").c_str(), 1);
    ::setenv("BENCH_PACKAGE_SLEEP_MS", argv[6], 1);

    const std::string bytes = read_text(argv[3]);
    const engine::Package package{
        std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()), "50331648"};

    bool ok = true;
    for (const bool update : {true, false}) {
        std::vector<Figures> figures;
        for (int i = 0; i < runs; ++i) {
            const Figures f = run_once(setup, package,
                                       (update ? "update-" : "fresh-") + std::to_string(i), update);
            std::printf("  %s run %d: total %7.1f, package %7.1f, PowerShell %6.1f (%d), "
                        "overhead %6.1f, CPU %5.1f, notice %5.2f ms; %s\n",
                        update ? "update" : "fresh ", i + 1, f.total_ms, f.package_ms,
                        f.powershell_ms, f.powershell_runs, f.overhead_ms, f.cpu_ms, f.notice_ms,
                        f.outcome.c_str());
            ok = ok && (!update || f.outcome == "installed");
            figures.push_back(f);
        }
        const bool met = summarise(update ? "Update that succeeds (judged)"
                                          : "Fresh install, nothing installed (for comparison)",
                                   figures, update);
        (void)met;
    }
    if (!ok)
        std::printf("  WARNING: an update run did not succeed\n");
    return ok ? 0 : 1;
}
