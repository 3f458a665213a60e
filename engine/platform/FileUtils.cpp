#include "platform/FileUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Log.h"

namespace engine {

namespace {

std::string withSlash(std::string path) {
    // An empty path stays empty; adding a slash would turn it into the root folder.
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils* utils = new FileUtils();
    return utils;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (const auto& path : paths) searchPaths_.push_back(withSlash(path));
    ++searchPathChanges_;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    const std::string folder = withSlash(path);
    ++searchPathChanges_;
    if (front)
        searchPaths_.insert(searchPaths_.begin(), folder);
    else
        searchPaths_.push_back(folder);
}

void FileUtils::setWritablePath(const std::string& path) {
    writablePath_ = withSlash(path);
    if (!writablePath_.empty()) createDirectory(writablePath_);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return {};
    if (filename[0] == '/') return isRegularFile(filename) ? filename : std::string();
    // The first match wins, so a folder added with `front` hides files of the same name in later
    // ones.
    for (const auto& folder : searchPaths_) {
        std::string candidate = folder + filename;
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

bool FileUtils::isFileExist(const std::string& path) const {
    return !fullPathForFilename(path).empty();
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) return false;
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        // Each slash and the end of the path complete one more level: "a/b" tries "a", then "a/b".
        // A leading slash leaves partial empty and is skipped.
        if (i == path.size() || path[i] == '/') {
            // EEXIST is accepted because another thread may create the folder between the check
            // and mkdir. It can also mean a plain file has that name, which the final check
            // catches.
            if (!partial.empty() && !isDirectoryExist(partial) &&
                ::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
        if (i < path.size()) partial += path[i];
    }
    return isDirectoryExist(path);
}

Data FileUtils::getFileData(const std::string& path, const char* /*mode*/) const {
    const std::string full = fullPathForFilename(path);
    if (full.empty()) return {};
    std::FILE* file = std::fopen(full.c_str(), "rb");
    if (!file) return {};
    Data data;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            Data read = Data::withSize(static_cast<size_t>(size));
            // `data` is filled only by a complete read; after a short one the caller gets null,
            // not part of the file.
            if (std::fread(read.getBytes(), 1, read.getSize(), file) == read.getSize())
                data = std::move(read);
        }
    }
    std::fclose(file);
    return data;
}

bool FileUtils::readWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream read;
    read << in.rdbuf();
    text = read.str();
    return true;
}

bool FileUtils::writeFile(const std::string& fullPath, const void* bytes, size_t size) const {
    const size_t slash = fullPath.rfind('/');
    // A bare name, or a file directly under the root, has no folder to create. If creation fails,
    // fopen fails too and reports it.
    if (slash != std::string::npos && slash > 0) createDirectory(fullPath.substr(0, slash));
    std::FILE* file = std::fopen(fullPath.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes, 1, size, file) == size;
    // fclose comes first so that the file is closed even after a short write; its own failure
    // means buffered bytes were lost.
    return std::fclose(file) == 0 && ok;
}

Data FileUtils::getFileDataFromEncrpy(const std::string& path, const char* mode) const {
    Data bytes = getFileData(path, mode);
    if (bytes.isNull()) {
        log("Get data from file(%s) result failed!", path.c_str());
        return {};
    }
    if (!decoder_) return bytes;
    // The decoder receives the path as the caller gave it, not the resolved one, and takes over
    // the bytes.
    Data plain = decoder_(path, std::move(bytes));
    if (plain.isNull()) log("Get data from file(%s) result1 failed!", path.c_str());
    return plain;
}

}  // namespace engine
