#pragma once

#include <functional>

#include "ui/Widget.h"

namespace engine {

enum class TextFieldEventType { AttachWithIME, DetachWithIME, InsertText, DeleteBackward };
using TextFieldEventListener = std::function<void(Ref* sender, TextFieldEventType type)>;

// A one-line text input. A tap on it (touch ended) attaches the platform keyboard; the host then
// types through insertText() / deleteBackward() and closes the keyboard with detachWithIME().
// Only one field holds the keyboard at a time: attaching another detaches the first. Touch is on
// from the start.
class TextField : public Widget {
public:
    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName,
                             float fontSize);
    TextField();
    ~TextField() override;

    // Cut to the maximum length when one is set.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text) { placeholder_ = text; }
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setFontSize(float size) { fontSize_ = size; }
    float getFontSize() const { return fontSize_; }
    void setFontName(const std::string& name) { fontName_ = name; }
    const std::string& getFontName() const { return fontName_; }
    // In characters (UTF-8 code points); 0 means no limit.
    void setMaxLength(int length);
    int getMaxLength() const { return maxLength_; }
    void setMaxLengthEnabled(bool enabled) { maxLengthEnabled_ = enabled; }
    bool isMaxLengthEnabled() const { return maxLengthEnabled_; }
    void setPasswordEnabled(bool enabled) { password_ = enabled; }
    bool isPasswordEnabled() const { return password_; }

    void addEventListener(TextFieldEventListener listener) { fieldListener_ = std::move(listener); }
    template <class T>
    void addEventListener(T* target, void (T::*handler)(Ref*, TextFieldEventType)) {
        fieldListener_ = [target, handler](Ref* sender, TextFieldEventType type) {
            (target->*handler)(sender, type);
        };
    }

    void attachWithIME();
    void detachWithIME();
    bool isAttachedWithIME() const { return attached_ == this; }
    // The field holding the keyboard, or null.
    static TextField* getAttachedField() { return attached_; }
    // What the keyboard types; ignored while the keyboard is not attached here.
    void insertText(const std::string& text);
    void deleteBackward();

    void onTouchEnded(const Vec2& worldPoint) override;
    void onExit() override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    void report(TextFieldEventType type);
    size_t limit() const;

    static TextField* attached_;
    std::string text_;
    std::string placeholder_;
    std::string fontName_;
    float fontSize_ = 20;
    int maxLength_ = 0;
    bool maxLengthEnabled_ = false;
    bool password_ = false;
    TextFieldEventListener fieldListener_;
};

}  // namespace engine
