/*
 * Fetches a version text, compares it with the stored one, then downloads a zip package and
 * unpacks it under the storage path. checkUpdate leaves its finding in newVersion_, which update
 * uses up, running the check itself when none is pending. The package goes to a temporary file
 * that is removed whether or not unpacking succeeds. The new version is stored only after the last
 * entry is written, so a failed update still counts as not installed. Failures go through fail,
 * which logs and tells the delegate.
 */
#include "platform/AssetsManager.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/CurlTransfer.h"
#include "platform/FileUtils.h"
#include "platform/Log.h"
#include "platform/UserDefault.h"
#include "platform/ZipReader.h"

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

struct ProgressState {
    AssetsManagerDelegate* delegate;
    // Starts at -1 in update, so that 0 percent is reported too.
    int lastPercent;
};

int reportProgress(void* target, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* state = static_cast<ProgressState*>(target);
    // curl passes a total of 0 while the size is unknown; without this the division below would
    // fail. Returning 0 lets the transfer go on.
    if (total <= 0) return 0;
    // With 50 of 200 bytes this gives 25. curl calls far more often than the percentage changes,
    // so repeats are dropped.
    const int percent = static_cast<int>(now * 100 / total);
    if (percent != state->lastPercent) {
        state->lastPercent = percent;
        if (state->delegate) state->delegate->onProgress(percent);
    }
    return 0;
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

}  // namespace

AssetsManager::AssetsManager(const std::string& packageUrl, const std::string& versionFileUrl,
                             const std::string& storagePath)
    : packageUrl_(packageUrl), versionFileUrl_(versionFileUrl), storagePath_(storagePath) {
    // Entry names are appended directly, so the path has to end in a slash. An empty path stays
    // empty, and update rejects it with kCreateFile.
    if (!storagePath_.empty() && storagePath_.back() != '/') storagePath_ += '/';
    curl_global_init(CURL_GLOBAL_DEFAULT);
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
    newVersion_.clear();
    packageSize_ = 0;
    Transfer fetch;
    if (!fetch.curl) {
        fail(kNetwork);
        return false;
    }
    std::string text;
    fetch.setUp(versionFileUrl_, connectionTimeout_);
    curl_easy_setopt(fetch.curl, CURLOPT_WRITEFUNCTION, &appendLimited);
    curl_easy_setopt(fetch.curl, CURLOPT_WRITEDATA, &text);
    const CURLcode fetched = curl_easy_perform(fetch.curl);
    long status = 0;
    curl_easy_getinfo(fetch.curl, CURLINFO_RESPONSE_CODE, &status);
    // FAILONERROR, set in setUpTransfer, turns an HTTP error status into this code; the status
    // itself tells a 404 from the rest.
    if (fetched == CURLE_HTTP_RETURNED_ERROR && status == 404) {
        // A server that offers no update has no version file: nothing newer, not a failure.
        fail(kNoNewVersion);
        return false;
    }
    if (fetched != CURLE_OK) {
        fail(kNetwork);
        return false;
    }
    const std::string version = trimmed(text);
    // Versions are compared for equality, not order: with "2.0" installed, a server naming "1.9"
    // also counts as an update.
    if (version.empty() || version == getVersion()) {
        fail(kNoNewVersion);
        return false;
    }
    newVersion_ = version;

    // The package's size, as its server announces it.
    Transfer head;
    head.setUp(packageUrl_, connectionTimeout_);
    // Asks for the headers alone. The size is optional: if this request fails, packageSize_ stays
    // 0 and the check still succeeds.
    curl_easy_setopt(head.curl, CURLOPT_NOBODY, 1L);
    curl_off_t length = -1;
    if (curl_easy_perform(head.curl) == CURLE_OK &&
        curl_easy_getinfo(head.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0)
        packageSize_ = length;
    return true;
}

void AssetsManager::update() {
    // A version found by an earlier checkUpdate is used without asking again. When the check runs
    // here, it has already reported its own failure.
    if (newVersion_.empty() && !checkUpdate()) return;
    FileUtils* files = FileUtils::getInstance();
    if (storagePath_.empty() || !files->createDirectory(storagePath_)) {
        fail(kCreateFile);
        return;
    }
    const std::string packagePath = storagePath_ + ".package.zip.part";
    FILE* out = createFile(packagePath);
    if (!out) {
        fail(kCreateFile);
        return;
    }
    Transfer download;
    ProgressState progress{delegate_, -1};
    download.setUp(packageUrl_, connectionTimeout_);
    curl_easy_setopt(download.curl, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(download.curl, CURLOPT_WRITEDATA, out);
    curl_easy_setopt(download.curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(download.curl, CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(download.curl, CURLOPT_XFERINFODATA, &progress);
    const CURLcode code = curl_easy_perform(download.curl);
    // fclose writes out what is still buffered, so it can fail even after a complete download, and
    // it must come before unpack reads the file.
    const bool written = fclose(out) == 0;
    if (code != CURLE_OK || !written) {
        unlink(packagePath.c_str());
        fail(code == CURLE_WRITE_ERROR || !written ? kCreateFile : kNetwork);
        return;
    }
    const bool unpacked = unpack(packagePath);
    unlink(packagePath.c_str());
    if (!unpacked) return;
    // newVersion_ is cleared only here, after success; following a failed download or unpack, the
    // next update tries the same version again without a new check.
    UserDefault::getInstance()->setStringForKey(kVersionKey, newVersion_);
    UserDefault::getInstance()->flush();
    newVersion_.clear();
    if (delegate_) delegate_->onSuccess();
}

bool AssetsManager::unpack(const std::string& packagePath) {
    ZipReader zip;
    if (!zip.open(packagePath)) {
        fail(kUncompress);
        return false;
    }
    // Every name is checked before anything is written: a package with one bad entry fails whole.
    for (const ZipReader::Entry& entry : zip.entries()) {
        if (!isSafeEntryName(entry.name)) {
            log("AssetsManager: package entry refused: %s", entry.name.c_str());
            fail(kUncompress);
            return false;
        }
    }
    FileUtils* files = FileUtils::getInstance();
    for (const ZipReader::Entry& entry : zip.entries()) {
        const std::string path = storagePath_ + entry.name;
        if (entry.isDirectory()) {
            if (!files->createDirectory(path)) {
                fail(kCreateFile);
                return false;
            }
            continue;
        }
        // A slash is always found, because storagePath_ ends in one. Parent folders are made here
        // since a package need not list them as entries.
        const size_t slash = path.rfind('/');
        FILE* file = nullptr;
        if (!files->createDirectory(path.substr(0, slash)) || !(file = createFile(path))) {
            fail(kCreateFile);
            return false;
        }
        const bool ok = zip.extract(
            entry, [file](const char* bytes, size_t n) { return fwrite(bytes, 1, n, file) == n; });
        // fclose stands first so that the file is closed even when extraction failed; the
        // incomplete file is then removed.
        if (fclose(file) != 0 || !ok) {
            unlink(path.c_str());
            fail(kUncompress);
            return false;
        }
    }
    return true;
}

}  // namespace engine
