#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Data.h"

namespace engine {

// The engine's file utility: resource search paths (an update folder may stand in front of the
// shipped resources), the writable path, whole-file reads and the protected-resource read. The
// const members may be called from any thread while nobody changes the paths or the decoder
// (the table load reads its files on a thread of its own).
class FileUtils {
public:
    // Turns the bytes of a protected resource into its plaintext, or returns null when they do
    // not decode. The game installs it; without one, the protected read returns the bytes as read.
    using ProtectedDecoder = std::function<Data(const std::string& path, Data bytes)>;

    static FileUtils* getInstance();

    // Each search path is a folder; a trailing "/" is added when missing. Relative paths are taken
    // as they are (relative to the working directory).
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    void addSearchPath(const std::string& path, bool front = false);
    // Counts the changes of the search paths: a file name may find another file after one (an
    // update download puts its folder first), so what was read by name is read again.
    unsigned searchPathChanges() const { return searchPathChanges_; }

    void setWritablePath(const std::string& path);  // created on first use
    const std::string& getWritablePath() const { return writablePath_; }

    // The first search path holding `filename`; an absolute name that exists is returned as it
    // is. Empty when the file is found nowhere.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& path) const;  // a full path, or a name to look up
    bool isDirectoryExist(const std::string& path) const;
    bool createDirectory(const std::string& path) const;  // with its parents

    // Whole-file read of a full path or a name to look up; null when it cannot be read. `mode`
    // ("rb", "rt") is accepted for the engine's signature; bytes are never translated.
    Data getFileData(const std::string& path, const char* mode = "rb") const;
    // The whole of the file at `path`, taken as it is (not looked up in the search paths); false
    // when it cannot be read.
    static bool readWholeFile(const std::string& path, std::string& text);
    // Writes the whole file (full path), creating its folder; false on failure.
    bool writeFile(const std::string& fullPath, const void* bytes, size_t size) const;

    // The protected-resource read: whole file, then the installed decoder. Logs
    // "Get data from file(<path>) result failed!" when unreadable and "... result1 failed!" when
    // the decoder gives null; the caller gets null in both cases.
    Data getFileDataFromEncrpy(const std::string& path, const char* mode = "rb") const;
    void setProtectedDecoder(ProtectedDecoder decoder) { decoder_ = std::move(decoder); }

private:
    std::vector<std::string> searchPaths_;
    unsigned searchPathChanges_ = 0;
    std::string writablePath_;
    ProtectedDecoder decoder_;
};

}  // namespace engine
