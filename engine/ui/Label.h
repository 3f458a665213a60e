#pragma once

#include "scene/Picture.h"
#include "ui/Widget.h"

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

// Text measure of the headless stand-in: a line is as high as the font size, an ASCII character
// half the font size wide and any other character the full font size. Layouts and hit tests need
// a size; a drawing host measures for itself.
Size measureText(const std::string& text, float fontSize);

// A text widget. Its colour is the node colour. Its size follows the text unless a text area size
// was set (setTextAreaSize, or setSize), in which case the text is laid out inside that area.
class Label : public Widget {
public:
    static Label* create();
    static Label* create(const std::string& text, const std::string& fontName, float fontSize);

    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setFontName(const std::string& name) { fontName_ = name; }
    const std::string& getFontName() const { return fontName_; }
    void setTextAreaSize(const Size& size) { setSize(size); }
    void setTextHorizontalAlignment(TextHAlignment alignment) { hAlignment_ = alignment; }
    TextHAlignment getTextHorizontalAlignment() const { return hAlignment_; }
    void setTextVerticalAlignment(TextVAlignment alignment) { vAlignment_ = alignment; }
    TextVAlignment getTextVerticalAlignment() const { return vAlignment_; }

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    Size getContentNaturalSize() const override { return measureText(text_, fontSize_); }

private:
    std::string text_;
    std::string fontName_;
    float fontSize_ = 20;
    TextHAlignment hAlignment_ = TextHAlignment::Left;
    TextVAlignment vAlignment_ = TextVAlignment::Top;
};

// Digits drawn from a character map picture: each character is one cell of the map, counted from
// the start character. Its size is the cell size times the number of characters.
class LabelAtlas : public Widget {
public:
    static LabelAtlas* create();
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile,
                              float itemWidth, float itemHeight, const std::string& startChar);

    void setProperty(const std::string& text, const std::string& charMapFile, float itemWidth,
                     float itemHeight, const std::string& startChar);
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    const Picture& getCharMap() const { return charMap_; }
    float getItemWidth() const { return itemWidth_; }
    float getItemHeight() const { return itemHeight_; }
    char getStartChar() const { return startChar_; }

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    Size getContentNaturalSize() const override;

private:
    std::string text_;
    Picture charMap_;
    float itemWidth_ = 0;
    float itemHeight_ = 0;
    char startChar_ = '0';
};

// Text in a bitmap font (".fnt"). The stand-in reads the font's line height; characters are
// measured as half of it wide.
class BitmapFontLabel : public Widget {
public:
    static BitmapFontLabel* create();
    static BitmapFontLabel* create(const std::string& text, const std::string& fontFile);

    void setFntFile(const std::string& fontFile);
    const std::string& getFntFile() const { return fontFile_; }
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    float getLineHeight() const { return lineHeight_; }

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    Size getContentNaturalSize() const override { return measureText(text_, lineHeight_); }

private:
    std::string text_;
    std::string fontFile_;
    float lineHeight_ = 0;
};

}  // namespace engine
