#pragma once

#include <string>

#include "scene/Node.h"

namespace engine {

// Text in a bitmap font. The stand-in keeps the text and the font; a missing font shows nothing.
class LabelBMFont : public Node {
public:
    static LabelBMFont* create(const std::string& text, const std::string& fontFile,
                               float width = 0);

    const std::string& getString() const { return text_; }
    virtual void setString(const std::string& text) { text_ = text; }
    const std::string& getFontFile() const { return fontFile_; }
    float getWidth() const { return width_; }

private:
    std::string text_;
    std::string fontFile_;
    float width_ = 0;
};

}  // namespace engine
