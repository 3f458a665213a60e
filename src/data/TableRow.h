#pragma once

// Reading the fields of a configuration-table row (an engine dictionary from field tag to engine
// string). A missing field, or a row that is not a dictionary, reads as the empty text or 0.

#include <cstdint>

#include "base/Dictionary.h"
#include "base/Value.h"

namespace tova {

inline const engine::String* rowField(const engine::Ref* row, const char* field) {
    auto* dict = dynamic_cast<const engine::Dictionary*>(row);
    return dict ? dynamic_cast<const engine::String*>(dict->objectForKey(field)) : nullptr;
}

// Owned by the row; valid as long as the row lives.
inline const char* rowText(const engine::Ref* row, const char* field) {
    const engine::String* value = rowField(row, field);
    return value ? value->getCString() : "";
}

inline int32_t rowInt(const engine::Ref* row, const char* field) {
    const engine::String* value = rowField(row, field);
    return value ? value->intValue() : 0;
}

inline float rowFloat(const engine::Ref* row, const char* field) {
    const engine::String* value = rowField(row, field);
    return value ? value->floatValue() : 0.0f;
}

}  // namespace tova
