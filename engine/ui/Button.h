#pragma once

#include "scene/Picture.h"
#include "ui/Widget.h"

namespace engine {

// A button: normal, pressed and disabled pictures (each may be empty), a title, and the game's
// card id and card seq (two plain integers, -1 when unset). It shows the pressed picture while a
// touch is held on it and the disabled picture when it is not bright. Touch is on from the start.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "",
                          TextureSource source = TextureSource::File);
    Button();

    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled, TextureSource source = TextureSource::File);
    void loadTextureNormal(const std::string& name, TextureSource source = TextureSource::File);
    void loadTexturePressed(const std::string& name, TextureSource source = TextureSource::File);
    void loadTextureDisabled(const std::string& name, TextureSource source = TextureSource::File);
    const Picture& getNormalPicture() const { return normal_; }
    const Picture& getPressedPicture() const { return pressed_; }
    const Picture& getDisabledPicture() const { return disabled_; }
    // The picture on screen now (falls back to the normal one when the state has none).
    const Picture& getShownPicture() const;

    void setTitleText(const std::string& text) { title_ = text; }
    const std::string& getTitleText() const { return title_; }
    void setTitleFontSize(float size) { titleFontSize_ = size; }
    float getTitleFontSize() const { return titleFontSize_; }
    void setTitleColor(const Color3B& colour) { titleColour_ = colour; }
    const Color3B& getTitleColor() const { return titleColour_; }

    void setCardId(int id) { cardId_ = id; }
    int getCardId() const { return cardId_; }
    void setCardSeq(int seq) { cardSeq_ = seq; }
    int getCardSeq() const { return cardSeq_; }

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;
    Size getContentNaturalSize() const override;

private:
    Picture normal_, pressed_, disabled_;
    std::string title_;
    float titleFontSize_ = 14;
    Color3B titleColour_;
    int cardId_ = -1;
    int cardSeq_ = -1;
};

}  // namespace engine
