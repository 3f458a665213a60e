#include "platform/AssetsManager.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/CurlTransfer.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"
#include "platform/UserDefault.h"
#include "platform/ZipReader.h"
#include "scene/Director.h"
#include "scene/Scheduler.h"

namespace engine {

namespace {

const char* const kVersionKey = "assetsVersion";

// One easy handle per transfer, set up the same way for every fetch of the updater.
struct Transfer {
    CURL* curl = curl_easy_init();
    ~Transfer() {
        if (curl) curl_easy_cleanup(curl);
    }
    void setUp(const std::string& url, unsigned connectionTimeout) {
        setUpTransfer(curl, url, connectionTimeout);
    }
};

// Returning less than n makes curl abort the transfer with a write error, which checkUpdate
// reports as kNetwork. A text of exactly kVersionFileLimit bytes still passes.
size_t appendLimited(char* data, size_t size, size_t count, void* target) {
    auto* text = static_cast<std::string*>(target);
    const size_t n = size * count;
    if (text->size() + n > AssetsManager::kVersionFileLimit) return 0;
    text->append(data, n);
    return n;
}

// fwrite counts items while curl expects bytes, hence the multiplication. A short write ends the
// transfer with CURLE_WRITE_ERROR, which update reports as kCreateFile.
size_t writeToFile(char* data, size_t size, size_t count, void* target) {
    return fwrite(data, size, count, static_cast<FILE*>(target)) * size;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Creates or replaces one unpacked file; never follows a link planted in its place.
FILE* createFile(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    // fdopen takes over the descriptor only when it succeeds; otherwise it must be closed here.
    if (!file) close(fd);
    return file;
}

// What a version check found: an error code, or the new version and the package's size.
struct VersionCheck {
    int error = -1;
    std::string version;
    int64_t packageSize = 0;
};

VersionCheck checkVersion(const std::string& versionFileUrl, const std::string& packageUrl,
                          unsigned connectionTimeout, const std::string& installed) {
    VersionCheck check;
    Transfer fetch;
    if (!fetch.curl) {
        check.error = AssetsManager::kNetwork;
        return check;
    }
    std::string text;
    fetch.setUp(versionFileUrl, connectionTimeout);
    curl_easy_setopt(fetch.curl, CURLOPT_WRITEFUNCTION, &appendLimited);
    curl_easy_setopt(fetch.curl, CURLOPT_WRITEDATA, &text);
    const CURLcode fetched = curl_easy_perform(fetch.curl);
    long status = 0;
    curl_easy_getinfo(fetch.curl, CURLINFO_RESPONSE_CODE, &status);
    if (fetched == CURLE_HTTP_RETURNED_ERROR && status == 404) {
        // A server that offers no update has no version file: nothing newer, not a failure.
        check.error = AssetsManager::kNoNewVersion;
        return check;
    }
    if (fetched != CURLE_OK) {
        check.error = AssetsManager::kNetwork;
        return check;
    }
    const std::string version = trimmed(text);
    if (version.empty() || version == installed) {
        check.error = AssetsManager::kNoNewVersion;
        return check;
    }
    check.version = version;

    // The package's size, as its server announces it.
    Transfer head;
    head.setUp(packageUrl, connectionTimeout);
    curl_easy_setopt(head.curl, CURLOPT_NOBODY, 1L);
    curl_off_t length = -1;
    if (curl_easy_perform(head.curl) == CURLE_OK &&
        curl_easy_getinfo(head.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0)
        check.packageSize = length;
    return check;
}

}  // namespace

// One download, shared by the updater (main thread) and its download thread. The fields above
// the mutex are written before the thread starts and only read afterwards.
struct AssetsManager::Job {
    std::string packageUrl;
    std::string versionFileUrl;
    std::string storagePath;
    std::string installedVersion;
    unsigned connectionTimeout = 0;
    // Wakes the updater on the main thread; made by update().
    std::function<void()> wake;
    std::atomic<bool> cancelled{false};

    std::mutex mutex;     // guards the rest, written by the download thread
    int percent = -1;     // the latest percentage
    bool waking = false;  // a wake is waiting for the next frame
    bool done = false;
    VersionCheck check;  // the version; the updater's own when it had checked already

    int toldPercent = -1;  // main thread: the last percentage the delegate heard

    // Download thread: hands the news over to the main thread, once a frame at most.
    void tell() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (waking) return;
            waking = true;
        }
        Director::getInstance()->getScheduler()->performFunctionInMainThread(wake);
    }
    void finish(int error) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            check.error = error;
            done = true;
            waking = false;  // the outcome always gets a wake of its own
        }
        tell();
    }
};

namespace {

int reportProgress(void* target, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* job = static_cast<AssetsManager::Job*>(target);
    if (job->cancelled.load()) return 1;  // aborts the transfer
    if (total <= 0) return 0;
    const int percent = static_cast<int>(now * 100 / total);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        changed = percent != job->percent;
        job->percent = percent;
    }
    if (changed) job->tell();
    return 0;
}

// Download thread. Unpacks the package into the storage path; -1 when it all went in.
int unpack(const AssetsManager::Job& job, const std::string& packagePath) {
    ZipReader zip;
    if (!zip.open(packagePath)) return AssetsManager::kUncompress;
    // Every name is checked before anything is written: a package with one bad entry fails whole.
    for (const ZipReader::Entry& entry : zip.entries()) {
        if (!AssetsManager::isSafeEntryName(entry.name)) {
            log("AssetsManager: package entry refused: %s", entry.name.c_str());
            return AssetsManager::kUncompress;
        }
    }
    FileUtils* files = FileUtils::getInstance();
    for (const ZipReader::Entry& entry : zip.entries()) {
        if (job.cancelled.load()) return AssetsManager::kUncompress;
        const std::string path = job.storagePath + entry.name;
        if (entry.isDirectory()) {
            if (!files->createDirectory(path)) return AssetsManager::kCreateFile;
            continue;
        }
        const size_t slash = path.rfind('/');
        FILE* file = nullptr;
        if (!files->createDirectory(path.substr(0, slash)) || !(file = createFile(path)))
            return AssetsManager::kCreateFile;
        const bool ok = zip.extract(
            entry, [file](const char* bytes, size_t n) { return fwrite(bytes, 1, n, file) == n; });
        if (fclose(file) != 0 || !ok) {
            unlink(path.c_str());
            return AssetsManager::kUncompress;
        }
    }
    return -1;
}

// Download thread: the check when none was made, the download, the unpacking.
void download(AssetsManager::Job& job) {
    if (job.check.version.empty()) {
        VersionCheck check = checkVersion(job.versionFileUrl, job.packageUrl, job.connectionTimeout,
                                          job.installedVersion);
        {
            std::lock_guard<std::mutex> lock(job.mutex);
            job.check = check;
        }
        if (check.error >= 0) return job.finish(check.error);
    }
    if (job.storagePath.empty() || !FileUtils::getInstance()->createDirectory(job.storagePath))
        return job.finish(AssetsManager::kCreateFile);
    const std::string packagePath = job.storagePath + ".package.zip.part";
    FILE* out = createFile(packagePath);
    if (!out) return job.finish(AssetsManager::kCreateFile);
    Transfer transfer;
    if (!transfer.curl) {
        fclose(out);
        unlink(packagePath.c_str());
        return job.finish(AssetsManager::kNetwork);
    }
    transfer.setUp(job.packageUrl, job.connectionTimeout);
    curl_easy_setopt(transfer.curl, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(transfer.curl, CURLOPT_WRITEDATA, out);
    curl_easy_setopt(transfer.curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(transfer.curl, CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(transfer.curl, CURLOPT_XFERINFODATA, &job);
    const CURLcode code = curl_easy_perform(transfer.curl);
    const bool written = fclose(out) == 0;
    if (job.cancelled.load()) {
        unlink(packagePath.c_str());
        return;  // nobody listens any more
    }
    if (code != CURLE_OK || !written) {
        unlink(packagePath.c_str());
        return job.finish(code == CURLE_WRITE_ERROR || !written ? AssetsManager::kCreateFile
                                                                : AssetsManager::kNetwork);
    }
    const int unpacked = unpack(job, packagePath);
    unlink(packagePath.c_str());
    job.finish(unpacked);
}

}  // namespace

AssetsManager::AssetsManager(const std::string& packageUrl, const std::string& versionFileUrl,
                             const std::string& storagePath)
    : packageUrl_(packageUrl), versionFileUrl_(versionFileUrl), storagePath_(storagePath) {
    // Entry names are appended directly, so the path has to end in a slash. An empty path stays
    // empty, and update rejects it with kCreateFile.
    if (!storagePath_.empty() && storagePath_.back() != '/') storagePath_ += '/';
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

AssetsManager::~AssetsManager() {
    cancel();
}

std::string AssetsManager::getVersion() {
    return UserDefault::getInstance()->getStringForKey(kVersionKey);
}

void AssetsManager::fail(int code) {
    // Indexed by ErrorCode, so the order must match the enum.
    static const char* const kWhat[] = {"the storage path cannot be written",
                                        "the version file or the package cannot be fetched",
                                        "no newer version", "the package cannot be unpacked"};
    log("AssetsManager: %s (%d)", code >= 0 && code <= kUncompress ? kWhat[code] : "error", code);
    if (delegate_) delegate_->onError(code);
}

bool AssetsManager::isSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // Checks the name one slash-separated part at a time: "a/../b" is refused at its second part,
    // while "a..b" passes. The <= lets a name ending in a slash, as a directory's does, finish
    // with an empty part.
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

bool AssetsManager::checkUpdate() {
    const VersionCheck check =
        checkVersion(versionFileUrl_, packageUrl_, connectionTimeout_, getVersion());
    newVersion_ = check.version;
    packageSize_ = check.packageSize;
    if (check.error >= 0) {
        fail(check.error);
        return false;
    }
    return true;
}

void AssetsManager::update() {
    if (job_) return;
    auto job = std::make_shared<Job>();
    job->packageUrl = packageUrl_;
    job->versionFileUrl = versionFileUrl_;
    job->storagePath = storagePath_;
    job->installedVersion = getVersion();
    job->connectionTimeout = connectionTimeout_;
    job->check.version = newVersion_;
    job->check.packageSize = packageSize_;
    // Run on the main thread; the weak hold lets a wake that comes after a cancel do nothing.
    std::weak_ptr<Job> weak = job;
    job->wake = [this, weak] {
        const std::shared_ptr<Job> woken = weak.lock();
        if (woken && woken == job_) deliver(woken);
    };
    job_ = job;
    thread_ = std::thread([job] { download(*job); });
}

void AssetsManager::cancel() {
    if (!job_) return;
    job_->cancelled.store(true);
    if (thread_.joinable()) thread_.join();
    job_.reset();
}

void AssetsManager::deliver(const std::shared_ptr<Job>& job) {
    int percent = -1;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->waking = false;
        percent = job->percent;
        done = job->done;
    }
    if (percent >= 0 && percent != job->toldPercent) {
        job->toldPercent = percent;
        if (delegate_) delegate_->onProgress(percent);
        // The delegate may have cancelled or started afresh.
        if (job != job_) return;
    }
    if (done) finish();
}

void AssetsManager::finish() {
    if (thread_.joinable()) thread_.join();
    const std::shared_ptr<Job> job = std::move(job_);
    packageSize_ = job->check.packageSize;
    if (job->check.error >= 0) {
        newVersion_ = job->check.error == kNoNewVersion ? std::string() : job->check.version;
        fail(job->check.error);
        return;
    }
    UserDefault::getInstance()->setStringForKey(kVersionKey, job->check.version);
    UserDefault::getInstance()->flush();
    newVersion_.clear();
    if (delegate_) delegate_->onSuccess();
}

}  // namespace engine
