/*
 * Walks a folder tree, packs the regular files it finds into a zip held in memory and derives a
 * version text from the finished bytes. collect() supplies the entry names, and
 * buildUpdatePackage() reads those files, adds them to an archive backed by a libzip buffer
 * source, and reads the result back from that source. The bytes exist only once the archive has
 * been closed, so the source has to outlive it. The caller's package is filled in as the last
 * step, so a failure leaves it untouched and puts the reason in the error text.
 */
#include "Package.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "Crypto.h"

namespace devserver {

namespace {

// Bounds the sum of the file contents, 536,870,912 bytes; the zip's own headers are not counted.
constexpr size_t kMaxPackage = 512u * 1024u * 1024u;

// Recurses depth first. `rel` is the path below `root`, empty for the root itself, so `files`
// receives names such as "a/b.txt" that serve as zip entry names too. An unreadable folder at any
// depth fails the whole walk.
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
    // readdir() promises no order; without the sort the same files could give different bytes and
    // so a different version.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string child = rel.empty() ? name : rel + "/" + name;
        struct stat st {};
        // Links are not followed: the package holds what is in the folder itself.
        if (lstat((root + "/" + child).c_str(), &st) != 0) continue;
        // A folder gets no entry of its own, so an empty one leaves no trace in the archive.
        if (S_ISDIR(st.st_mode)) {
            if (!collect(root, child, files, error)) return false;
        } else if (S_ISREG(st.st_mode)) {
            files.push_back(child);
        }
    }
    return true;
}

}  // namespace

// The archive is written into memory; every entry stored, with the same time and attributes, so
// the same files always give the same bytes (and so the same version).
bool buildUpdatePackage(const std::string& dir, UpdatePackage& out, std::string& error) {
    std::vector<std::string> files;
    if (!collect(dir, "", files, error)) return false;
    // libzip reads the entries' bytes when the archive is closed: they stay here until then.
    std::vector<std::string> contents;
    contents.reserve(files.size());
    size_t total = 0;
    for (const std::string& name : files) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        contents.push_back(bytes.str());
        total += contents.back().size();
        // An empty file is still accepted: copying nothing sets the fail bit on `bytes`, not on
        // `in`. The name limit is the zip format's 16-bit length field.
        if (!in || name.size() > 0xFFFF || total > kMaxPackage) {
            error = "cannot pack " + name + " (unreadable or the package would be too large)";
            return false;
        }
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &zerr) : nullptr;
    if (!archive) {
        error = std::string("cannot make the package: ") + zip_error_strerror(&zerr);
        zip_error_fini(&zerr);
        if (target) zip_source_free(target);
        return false;
    }
    // The archive owns one reference and drops it when closed or discarded; this second one is
    // released by zip_source_free() on each path below.
    zip_source_keep(target);  // the bytes are read out of it after the archive is closed
    bool ok = true;
    for (size_t i = 0; i < files.size() && ok; ++i) {
        // The last argument 0 means libzip neither copies nor frees the bytes; they still belong
        // to `contents`.
        zip_source_t* entry = zip_source_buffer(archive, contents[i].data(), contents[i].size(), 0);
        zip_int64_t index =
            entry ? zip_file_add(archive, files[i].c_str(), entry, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // Only a successful zip_file_add() takes the entry's source over.
            if (entry) zip_source_free(entry);
            ok = false;
            break;
        }
        const zip_uint64_t at = static_cast<zip_uint64_t>(index);
        // The DOS date holds years since 1980, month and day: 0 << 9 | 1 << 5 | 1 = 0x21. The Unix
        // mode sits in the upper 16 bits of the attributes, and is fixed so that a file's real
        // permissions do not alter the version.
        ok = zip_set_file_compression(archive, at, ZIP_CM_STORE, 0) == 0 &&
             zip_file_set_dostime(archive, at, 0, 0x21, 0) == 0 &&  // 1980-01-01 00:00
             zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, 0100644u << 16) == 0;
    }
    if (!ok) {
        error = std::string("cannot pack the update: ") + zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(target);
        return false;
    }
    // Here the entries are actually written. A failed close leaves the archive open, so it still
    // has to be discarded, after its error text was copied.
    if (zip_close(archive) != 0) {
        error = std::string("cannot pack the update: ") + zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(target);
        return false;
    }
    std::string zip;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
        zip.resize(static_cast<size_t>(st.size));
        zip_int64_t n = zip_source_read(target, zip.data(), zip.size());
        zip_source_close(target);
        // A short read counts as a failure, like a negative result.
        ok = n >= 0 && static_cast<size_t>(n) == zip.size();
    } else {
        ok = false;
    }
    zip_source_free(target);
    if (!ok) {
        error = "cannot read the packed update back";
        return false;
    }
    out.zip = std::move(zip);
    // The hash is taken from `out.zip`, as `zip` has just been moved from. 16 hex digits are 64
    // bits.
    out.version = sha256Hex(out.zip).substr(0, 16);
    return true;
}

}  // namespace devserver
