#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Told by the asset updater how a check or an update goes.
class AssetsManagerDelegate {
public:
    virtual ~AssetsManagerDelegate() = default;
    virtual void onError(int errorCode) { (void)errorCode; }
    virtual void onProgress(int percent) { (void)percent; }
    virtual void onSuccess() {}
};

// The engine's asset updater: a version file and a zip package on a web server. checkUpdate()
// compares the version file with the installed version; update() downloads the package and
// unpacks it into the storage path, then records the new version. The installed version is kept
// in the user-default store, so every updater of the process sees the same one. Both calls run
// on the caller's thread and report to the delegate as they go.
class AssetsManager {
public:
    enum ErrorCode {
        kCreateFile = 0,  // the storage path or a file in it cannot be written
        kNetwork = 1,     // the version file or the package could not be fetched
        kNoNewVersion = 2,
        kUncompress = 3,  // the package is damaged or holds an entry that leaves the storage path
    };
    static constexpr size_t kVersionFileLimit = 4096;

    AssetsManager(const std::string& packageUrl, const std::string& versionFileUrl,
                  const std::string& storagePath);

    void setDelegate(AssetsManagerDelegate* delegate) { delegate_ = delegate; }
    void setConnectionTimeout(unsigned seconds) { connectionTimeout_ = seconds; }

    // True when the version file names a version other than the installed one; the package size
    // is known afterwards. A version file the server does not have (404) is no new version.
    bool checkUpdate();
    // Bytes of the package as the server announces it; 0 when unknown.
    int64_t getPackageSize() const { return packageSize_; }
    void update();

    // The installed version; empty before the first update.
    static std::string getVersion();

    // An entry name that stays inside the storage path: relative, no "..", no backslash or NUL.
    static bool isSafeEntryName(const std::string& name);

private:
    void fail(int code);
    bool unpack(const std::string& packagePath);

    std::string packageUrl_;
    std::string versionFileUrl_;
    std::string storagePath_;
    AssetsManagerDelegate* delegate_ = nullptr;
    unsigned connectionTimeout_ = 0;
    std::string newVersion_;  // from the last check that found one
    int64_t packageSize_ = 0;
};

}  // namespace engine
