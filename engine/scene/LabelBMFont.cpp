/*
 * Builds a centre-anchored text node that stores its text, font file and width; the anchor is set
 * after init() so that it has the last word.
 */
#include "scene/LabelBMFont.h"

namespace engine {

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fontFile,
                                 float width) {
    auto* label = new LabelBMFont();
    const bool ok = label->init();
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->text_ = text;
    label->fontFile_ = fontFile;
    label->width_ = width;
    return autoreleasedOrNull(label, ok);
}

}  // namespace engine
