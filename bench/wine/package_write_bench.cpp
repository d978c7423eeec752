// The package write under Wine against a plain copy of the same bytes:
//   package_write_bench.exe SOURCE FOLDER [ROUNDS]
// Reads SOURCE into memory, then writes it to FOLDER as the install does
// (write_held: made new, held, and read back through the held handle) and
// copies SOURCE with CopyFileW (what "copy" does), each ROUNDS times; prints
// the best time of each and their ratio.
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 2;
    const platform::Path source = argv[1], folder = argv[2];
    const int rounds = argc > 3 ? _wtoi(argv[3]) : 5;
    std::ifstream in(source.c_str(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const auto span = std::as_bytes(std::span(bytes.data(), bytes.size()));
    using clock = std::chrono::steady_clock;
    double best_write = 1e30, best_copy = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto written = folder / L"written.bin", copied = folder / L"copied.bin";
        DeleteFileW(written.c_str());
        DeleteFileW(copied.c_str());
        auto start = clock::now();
        if (!platform::write_held(written, span))
            return 1;
        best_write = std::min(
            best_write, std::chrono::duration<double, std::milli>(clock::now() - start).count());
        start = clock::now();
        if (!CopyFileW(source.c_str(), copied.c_str(), FALSE))
            return 1;
        best_copy = std::min(
            best_copy, std::chrono::duration<double, std::milli>(clock::now() - start).count());
    }
    std::printf("bytes %zu\nwrite_held best %.1f ms\nCopyFileW best %.1f ms\nratio %.2f\n",
                bytes.size(), best_write, best_copy, best_write / best_copy);
    return 0;
}
