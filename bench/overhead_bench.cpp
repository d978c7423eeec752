// Engine overhead: what a whole run_install costs beyond the package's own
// run and the PowerShell runs.
//
// Method. run_install is called in this process, once per run, in a fresh
// throw-away user area (LOCALAPPDATA, APPDATA, TMPDIR, file registry), with
// the bench's timing shims (powershell.exe, tasklist) first on PATH and the
// stand-ins after them. The package is the bench's sleep package, which
// installs nothing and logs its CLOCK_MONOTONIC start and end; the shims log
// the start and end of every PowerShell and tasklist run (the stand-in runs as
// the shim's child). Per run:
//   total       wall time of the run_install call (steady_clock)
//   package     the package's logged end - start
//   powershell  sum of the PowerShell runs as the shim logged them
//   overhead    total - package - powershell         goal <= 0.3 s
//               (tasklist runs count as overhead; shown apart, as are the
//               engine's own times before and after the package, tools out)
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
    double total_ms, package_ms, powershell_ms, tasklist_ms, overhead_ms, cpu_ms, notice_ms;
    double before_ms, after_ms; // the engine's own time before and after the package
    int powershell_runs, tasklist_runs;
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
        fs::copy_file(setup.standins / names::product_executable,
                      folder / names::product_executable);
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
    struct Span {
        std::string what;
        long long from, to;
    };
    std::vector<Span> spans;
    std::istringstream log(read_text(root / "times.log"));
    for (Span span; log >> span.what >> span.from >> span.to;)
        spans.push_back(span);
    std::int64_t package_start = start, package_end = end;
    for (const Span& span : spans)
        if (span.what == "package")
            package_start = span.from, package_end = span.to;
    // Tool runs before the package count against the engine's time before it,
    // the others against its time after it.
    double tools_before = 0, tools_after = 0;
    for (const Span& span : spans) {
        const double ms = double(span.to - span.from) / 1e6;
        if (span.what == "package") {
            f.package_ms += ms;
            continue;
        }
        if (span.what == "powershell.exe")
            f.powershell_ms += ms, ++f.powershell_runs;
        else if (span.what == "tasklist")
            f.tasklist_ms += ms, ++f.tasklist_runs;
        (span.from < package_start ? tools_before : tools_after) += ms;
    }
    f.overhead_ms = f.total_ms - f.package_ms - f.powershell_ms;
    f.before_ms = double(package_start - start) / 1e6 - tools_before;
    f.after_ms = double(end - package_end) / 1e6 - tools_after;
    f.notice_ms = -1;
    for (const Report& r : reporter.reports)
        if (r.stage == names::stage_checking)
            f.notice_ms = double(r.ns - package_end) / 1e6;
    f.outcome = result ? "installed" : result.error();
    fs::remove_all(root);
    return f;
}

void summarise(const char* label, const std::vector<Figures>& runs, bool judged) {
    const auto med = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures& f : runs)
            values.push_back(f.*field);
        return bench::median(values);
    };
    const auto goal = [&](bool met, const char* text) {
        if (judged)
            std::printf("   (goal %s: %s)", text, bench::verdict(met));
        std::printf("\n");
    };
    const Figures& first = runs.front();
    const double overhead = med(&Figures::overhead_ms), cpu = med(&Figures::cpu_ms),
                 notice = med(&Figures::notice_ms);
    std::printf("  %s, median of %zu runs:\n", label, runs.size());
    std::printf("    total wall time                     %8.1f ms\n", med(&Figures::total_ms));
    std::printf("    package run                         %8.1f ms\n", med(&Figures::package_ms));
    std::printf("    PowerShell runs (%d)                 %8.1f ms\n", first.powershell_runs,
                med(&Figures::powershell_ms));
    std::printf("    overhead (total-package-PowerShell) %8.1f ms", overhead);
    goal(overhead <= 300, "<= 300 ms");
    std::printf("      of which tasklist runs (%d)        %8.1f ms\n", first.tasklist_runs,
                med(&Figures::tasklist_ms));
    std::printf("      engine before the package, tools out %5.1f ms\n", med(&Figures::before_ms));
    std::printf("      engine after the package, tools out  %5.1f ms\n", med(&Figures::after_ms));
    std::printf("    setup process CPU (RUSAGE_SELF)     %8.1f ms", cpu);
    goal(cpu <= 50, "<= 50 ms");
    std::printf("    exit noticed after                  %8.2f ms", notice);
    goal(notice >= 0 && notice <= 10, "<= 10 ms");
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
    ::setenv("BENCH_REAL_DIR", setup.standins.c_str(), 1);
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
            std::printf("  %s run %d: total %7.1f, package %7.1f, PowerShell %6.1f, "
                        "overhead %6.1f (tasklist %5.1f), CPU %5.1f, notice %5.2f ms; %s\n",
                        update ? "update" : "fresh ", i + 1, f.total_ms, f.package_ms,
                        f.powershell_ms, f.overhead_ms, f.tasklist_ms, f.cpu_ms, f.notice_ms,
                        f.outcome.c_str());
            ok = ok && (!update || f.outcome == "installed");
            figures.push_back(f);
        }
        summarise(update ? "Update that succeeds (judged)"
                         : "Fresh install, nothing installed (for comparison)",
                  figures, update);
    }
    if (!ok)
        std::printf("  WARNING: an update run did not succeed\n");
    return ok ? 0 : 1;
}
