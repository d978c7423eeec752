/*
 * Hands the path to read_from_file and returns its answer unchanged.
 */
#include "version_query.h"

#include "product_version.h"

namespace version_query {

std::optional<std::string> product_version(const std::string& path) {
    return product_version::read_from_file(path);
}

} // namespace version_query
