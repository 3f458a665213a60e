#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// An owned byte buffer, or "null" (no data at all, as opposed to zero bytes). A zero byte always
// follows the contents, so text readers may treat getBytes() as a C string.
class Data {
public:
    Data() = default;  // null
    static Data fromBytes(const void* bytes, size_t size);
    static Data fromString(const std::string& text) { return fromBytes(text.data(), text.size()); }
    static Data withSize(size_t size);  // zero-filled, not null

    bool isNull() const { return null_; }
    size_t getSize() const { return null_ ? 0 : bytes_.size() - 1; }
    const unsigned char* getBytes() const { return null_ ? nullptr : bytes_.data(); }
    unsigned char* getBytes() { return null_ ? nullptr : bytes_.data(); }
    // Shortens the contents (keeps the trailing zero byte).
    void truncate(size_t size);
    std::string toString() const {
        return null_ ? std::string() : std::string(bytes_.begin(), bytes_.end() - 1);
    }

private:
    bool null_ = true;
    std::vector<unsigned char> bytes_;
};

}  // namespace engine
