#include "platform/ZipReader.h"

#include <zip.h>

namespace engine {

ZipReader::~ZipReader() {
    close();
}

void ZipReader::close() {
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
    entries_.clear();
}

bool ZipReader::open(const std::string& path) {
    close();
    int error = 0;
    // Names and sizes come from the central directory only (the names the caller checks are the
    // names written). Its strict consistency check is left off: it refuses what the usual zip
    // tool writes with ZIP64 records (extra fields in a local header only).
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive_) return false;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE |
                                    ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                                    ZIP_STAT_ENCRYPTION_METHOD;
        if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &st) != 0 ||
            (st.valid & needed) != needed || st.encryption_method != ZIP_EM_NONE ||
            (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)) {
            close();
            return false;
        }
        Entry entry;
        entry.name = st.name;
        entry.index = index;
        entry.method = st.comp_method;
        entry.crc = st.crc;
        entry.compressedSize = st.comp_size;
        entry.size = st.size;
        entries_.push_back(std::move(entry));
    }
    return true;
}

bool ZipReader::extract(const Entry& entry, const std::function<bool(const char*, size_t)>& sink) {
    if (!archive_) return false;
    zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
    if (!file) return false;
    char buffer[32768];
    uint64_t produced = 0;
    bool ok = true;
    while (ok) {
        // libzip checks the CRC when the entry has been read to its end.
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) ok = false;
        if (n <= 0) break;
        produced += static_cast<uint64_t>(n);
        if (produced > entry.size) ok = false;  // more than announced: refuse early
        if (ok) ok = sink(buffer, static_cast<size_t>(n));
    }
    zip_fclose(file);
    return ok && produced == entry.size;
}

}  // namespace engine
