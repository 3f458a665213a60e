/*
 * Implements three text widgets that differ in how they measure themselves: by font size, by fixed
 * cell size, or by the line height read from a font file. Setters that change a measured value
 * store it first and then call updateSizeFromContent(), so the measurement sees the new value.
 * Label and BitmapFontLabel share measureText(), while LabelAtlas multiplies its cell size by the
 * text length. Copying assigns the fields directly and bypasses those setters.
 */
#include "ui/Label.h"

#include <algorithm>
#include <cstdlib>

#include "platform/FileUtils.h"

namespace engine {

// Walks the UTF-8 bytes once, keeping the width of the current line and the widest line so far. At
// size 20, "Aé\nB" has a first line of 10 + 20 = 30 and a second of 10, which gives 30 by 40.
// Bytes from 0x80 to 0xbf continue a character already counted and add nothing. A trailing line
// break still adds a line to the height.
Size measureText(const std::string& text, float fontSize) {
    if (text.empty()) return Size();
    float widest = 0, line = 0;
    int lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        } else if (c < 0x80) {
            line += fontSize / 2;
        } else if (c >= 0xc0) {  // the first byte of a multi-byte character
            line += fontSize;
        }
    }
    // The last line has no line break to close it, so its width is compared here.
    return Size(std::max(widest, line), fontSize * static_cast<float>(lines));
}

// --- Label -------------------------------------------------------------------------------------

Label* Label::create() {
    return createAutoreleased<Label>();
}

Label* Label::create(const std::string& text, const std::string& fontName, float fontSize) {
    Label* label = create();
    label->setFontName(fontName);
    label->setFontSize(fontSize);
    label->setText(text);
    return label;
}

void Label::setText(const std::string& text) {
    text_ = text;
    updateSizeFromContent();
}

void Label::setFontSize(float size) {
    // A negative size becomes 0, which keeps the measured width and height from going negative.
    fontSize_ = std::max(0.0f, size);
    updateSizeFromContent();
}

Widget* Label::createCloneInstance() const {
    return Label::create();
}

void Label::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    const auto* label = dynamic_cast<const Label*>(model);
    if (!label) return;
    text_ = label->text_;
    fontName_ = label->fontName_;
    fontSize_ = label->fontSize_;
    hAlignment_ = label->hAlignment_;
    vAlignment_ = label->vAlignment_;
}

// --- LabelAtlas ------------------------------------------------------------------------------

LabelAtlas* LabelAtlas::create() {
    return createAutoreleased<LabelAtlas>();
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile,
                               float itemWidth, float itemHeight, const std::string& startChar) {
    LabelAtlas* atlas = create();
    atlas->setProperty(text, charMapFile, itemWidth, itemHeight, startChar);
    return atlas;
}

void LabelAtlas::setProperty(const std::string& text, const std::string& charMapFile,
                             float itemWidth, float itemHeight, const std::string& startChar) {
    // The cell size must be stored before setText() at the end, because that call measures the
    // text with it.
    charMap_.load(charMapFile, TextureSource::File);
    itemWidth_ = std::max(0.0f, itemWidth);
    itemHeight_ = std::max(0.0f, itemHeight);
    // Only the first byte of the start string is kept, and an empty string means '0'.
    startChar_ = startChar.empty() ? '0' : startChar[0];
    setText(text);
}

void LabelAtlas::setText(const std::string& text) {
    text_ = text;
    updateSizeFromContent();
}

Size LabelAtlas::getContentNaturalSize() const {
    // The length is counted in bytes, so the text is expected to be single-byte characters. "120"
    // in cells of 14 by 20 measures 42 by 20; empty text measures 0 by 0.
    return Size(itemWidth_ * static_cast<float>(text_.size()), text_.empty() ? 0 : itemHeight_);
}

Widget* LabelAtlas::createCloneInstance() const {
    return LabelAtlas::create();
}

void LabelAtlas::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    const auto* atlas = dynamic_cast<const LabelAtlas*>(model);
    if (!atlas) return;
    text_ = atlas->text_;
    charMap_ = atlas->charMap_;
    itemWidth_ = atlas->itemWidth_;
    itemHeight_ = atlas->itemHeight_;
    startChar_ = atlas->startChar_;
}

// --- BitmapFontLabel
// -------------------------------------------------------------------------------

namespace {

// The "lineHeight=" value of a text ".fnt" file's "common" line; 0 when the file has none.
float readLineHeight(const std::string& fontFile) {
    FileUtils* files = FileUtils::getInstance();
    if (fontFile.empty() || !files->isFileExist(fontFile)) return 0;
    const std::string text = files->getFileData(fontFile).toString();
    const size_t common = text.find("common ");
    if (common == std::string::npos) return 0;
    const size_t key = text.find("lineHeight=", common);
    const size_t lineEnd = text.find('\n', common);
    // The key must stand on the "common" line itself, so a match further down is refused. When
    // that line is the last one and has no line break, any match after "common" counts.
    if (key == std::string::npos || (lineEnd != std::string::npos && key > lineEnd)) return 0;
    // 11 is the length of "lineHeight=", so parsing starts at the number and stops at the first
    // character that cannot belong to it: "lineHeight=32 base=26" gives 32.
    const float value = std::strtof(text.c_str() + key + 11, nullptr);
    // Text that is not a number parses as 0, and values outside the range also become 0. With a
    // line height of 0 the label measures 0 by 0.
    return value > 0 && value < 10000 ? value : 0;
}

}  // namespace

BitmapFontLabel* BitmapFontLabel::create() {
    return createAutoreleased<BitmapFontLabel>();
}

BitmapFontLabel* BitmapFontLabel::create(const std::string& text, const std::string& fontFile) {
    BitmapFontLabel* label = create();
    label->setFntFile(fontFile);
    label->setText(text);
    return label;
}

void BitmapFontLabel::setFntFile(const std::string& fontFile) {
    fontFile_ = fontFile;
    lineHeight_ = readLineHeight(fontFile);
    updateSizeFromContent();
}

void BitmapFontLabel::setText(const std::string& text) {
    text_ = text;
    updateSizeFromContent();
}

Widget* BitmapFontLabel::createCloneInstance() const {
    return BitmapFontLabel::create();
}

void BitmapFontLabel::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    const auto* label = dynamic_cast<const BitmapFontLabel*>(model);
    if (!label) return;
    text_ = label->text_;
    fontFile_ = label->fontFile_;
    // Copying the parsed height saves reading the font file again for each clone.
    lineHeight_ = label->lineHeight_;
}

}  // namespace engine
