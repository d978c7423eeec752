// Whole files written and read back, the same on every system.
#include "unit/contract/fixture.h"

#include <fstream>
#include <sstream>

namespace contract {

void put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string get(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

} // namespace contract
