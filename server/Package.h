#pragma once

#include <string>

namespace devserver {

// The resource update offered to the client: every regular file under `dir` packed into one zip
// archive (libzip; stored, no compression, fixed timestamps), and a version text that changes
// whenever a file's name or content changes (the start of the archive's SHA-256).
struct UpdatePackage {
    std::string zip;
    std::string version;
};

bool buildUpdatePackage(const std::string& dir, UpdatePackage& out, std::string& error);

}  // namespace devserver
