#include "Package.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "Crypto.h"

namespace devserver {

namespace {

constexpr size_t kMaxPackage = 512u * 1024u * 1024u;

uint32_t crc32(const std::string& data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void le16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void le32(std::string& out, uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

bool collect(const std::string& root, const std::string& rel, std::vector<std::string>& files,
             std::string& error) {
    std::string path = rel.empty() ? root : root + "/" + rel;
    DIR* d = opendir(path.c_str());
    if (!d) {
        error = "cannot read the folder " + path;
        return false;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string child = rel.empty() ? name : rel + "/" + name;
        struct stat st {};
        // Links are not followed: the package holds what is in the folder itself.
        if (lstat((root + "/" + child).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!collect(root, child, files, error)) return false;
        } else if (S_ISREG(st.st_mode)) {
            files.push_back(child);
        }
    }
    return true;
}

}  // namespace

bool buildUpdatePackage(const std::string& dir, UpdatePackage& out, std::string& error) {
    std::vector<std::string> files;
    if (!collect(dir, "", files, error)) return false;
    std::string zip, central;
    uint32_t count = 0;
    for (const std::string& name : files) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string data = bytes.str();
        if (!in || name.size() > 0xFFFF || zip.size() + data.size() > kMaxPackage ||
            count == 0xFFFF) {
            error = "cannot pack " + name + " (unreadable or the package would be too large)";
            return false;
        }
        uint32_t crc = crc32(data);
        uint32_t offset = static_cast<uint32_t>(zip.size());
        // Local header: version 1.0, no flags, stored, 1980-01-01 00:00.
        le32(zip, 0x04034b50);
        le16(zip, 10);
        le16(zip, 0);
        le16(zip, 0);
        le16(zip, 0);
        le16(zip, 0x21);
        le32(zip, crc);
        le32(zip, static_cast<uint32_t>(data.size()));
        le32(zip, static_cast<uint32_t>(data.size()));
        le16(zip, static_cast<uint32_t>(name.size()));
        le16(zip, 0);
        zip += name;
        zip += data;

        le32(central, 0x02014b50);
        le16(central, 10);
        le16(central, 10);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0x21);
        le32(central, crc);
        le32(central, static_cast<uint32_t>(data.size()));
        le32(central, static_cast<uint32_t>(data.size()));
        le16(central, static_cast<uint32_t>(name.size()));
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le32(central, 0);
        le32(central, offset);
        central += name;
        ++count;
    }
    uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip += central;
    le32(zip, 0x06054b50);
    le16(zip, 0);
    le16(zip, 0);
    le16(zip, count);
    le16(zip, count);
    le32(zip, static_cast<uint32_t>(central.size()));
    le32(zip, centralOffset);
    le16(zip, 0);
    out.zip = std::move(zip);
    out.version = sha256Hex(out.zip).substr(0, 16);
    return true;
}

}  // namespace devserver
