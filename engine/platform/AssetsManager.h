#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace engine {

// Told by the asset updater how a check or an update goes; always called on the main thread.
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
// in the user-default store, so every updater of the process sees the same one.
//
// checkUpdate() runs on the caller's thread, within the connection time-out. update() hands the
// download and the unpacking to a thread of its own and returns at once, so that frames go on
// being drawn while a large package arrives; the delegate hears from it on the main thread, at
// the start of a frame: onProgress at most once a frame with the latest percentage, then
// onSuccess or onError. This is the one piece of the engine that works off the main thread for
// the game; it shares nothing with the game but its own job (see Job in the source).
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
    // Cancels a download that still runs.
    ~AssetsManager();
    AssetsManager(const AssetsManager&) = delete;
    AssetsManager& operator=(const AssetsManager&) = delete;

    void setDelegate(AssetsManagerDelegate* delegate) { delegate_ = delegate; }
    AssetsManagerDelegate* getDelegate() const { return delegate_; }
    void setConnectionTimeout(unsigned seconds) { connectionTimeout_ = seconds; }

    // True when the version file names a version other than the installed one; the package size
    // is known afterwards. A version file the server does not have (404) is no new version.
    bool checkUpdate();
    // Bytes of the package as the server announces it; 0 when unknown.
    int64_t getPackageSize() const { return packageSize_; }
    // Starts the download (after a version check of its own when no check has found a version)
    // and returns; a call while a download runs does nothing. Main thread.
    void update();
    // True from update() until the delegate has heard the outcome (or the download is cancelled).
    bool isUpdating() const { return job_ != nullptr; }
    // Stops a running download: the transfer is cut, the partial package removed, nothing more
    // is unpacked or recorded and the delegate hears nothing more. Returns once the download
    // thread has ended. Main thread.
    void cancel();

    // The installed version; empty before the first update.
    static std::string getVersion();

    // An entry name that stays inside the storage path: relative, no "..", no backslash or NUL.
    static bool isSafeEntryName(const std::string& name);

    // One download, shared with its thread (defined in the source).
    struct Job;

private:
    void fail(int code);
    // Main thread: what the download thread handed over (progress, then the outcome).
    void deliver(const std::shared_ptr<Job>& job);
    void finish();

    std::string packageUrl_;
    std::string versionFileUrl_;
    std::string storagePath_;
    AssetsManagerDelegate* delegate_ = nullptr;
    unsigned connectionTimeout_ = 0;
    std::string newVersion_;  // from the last check that found one
    int64_t packageSize_ = 0;
    std::shared_ptr<Job> job_;  // the running download
    std::thread thread_;
};

}  // namespace engine
