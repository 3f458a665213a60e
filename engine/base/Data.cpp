/*
 * Builds and shortens buffers stored one byte longer than their size, so 5 bytes of content occupy
 * 6 and the last is zero.
 */
#include "base/Data.h"

#include <cstring>

namespace engine {

Data Data::fromBytes(const void* bytes, size_t size) {
    Data data = withSize(size);
    if (size) std::memcpy(data.bytes_.data(), bytes, size);
    return data;
}

Data Data::withSize(size_t size) {
    Data data;
    data.null_ = false;
    data.bytes_.assign(size + 1, 0);
    return data;
}

void Data::truncate(size_t size) {
    if (null_ || size >= getSize()) return;
    bytes_.resize(size + 1);
    bytes_[size] = 0;
}

}  // namespace engine
