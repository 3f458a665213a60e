/*
 * Edits UTF-8 text in whole characters for the one field that holds the keyboard. The static
 * attached_ names that field: attachWithIME() and detachWithIME() move it, and insertText() and
 * deleteBackward() do nothing in other fields. Each of these four changes state first and then
 * calls report(), so a listener sees the new state. limit() gives the length rule that setText()
 * and insertText() share.
 */
#include "ui/TextField.h"

namespace engine {

TextField* TextField::attached_ = nullptr;

namespace {

bool isContinuationByte(char c) {
    // UTF-8 bytes of the form 10xxxxxx continue a character, so counting the other bytes counts
    // characters: the two bytes of "é" count once.
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

size_t countCharacters(const std::string& text) {
    size_t count = 0;
    for (char c : text)
        if (!isContinuationByte(c)) ++count;
    return count;
}

// The longest prefix of `text` with at most `characters` whole characters.
std::string cutToCharacters(const std::string& text, size_t characters) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i])) continue;
        // Cuts where the next character starts, so none is split: "aéb" cut to 2 keeps three
        // bytes, "aé".
        if (seen == characters) return text.substr(0, i);
        ++seen;
    }
    return text;
}

}  // namespace

TextField* TextField::create() {
    return createAutoreleased<TextField>();
}

TextField* TextField::create(const std::string& placeholder, const std::string& fontName,
                             float fontSize) {
    TextField* field = create();
    field->setPlaceHolder(placeholder);
    field->setFontName(fontName);
    field->setFontSize(fontSize);
    return field;
}

TextField::TextField() {
    setTouchEnabled(true);
}

TextField::~TextField() {
    // Clears the pointer without a report, as a listener would be handed a field that is being
    // destroyed.
    if (attached_ == this) attached_ = nullptr;
}

size_t TextField::limit() const {
    // 0 means no limit, so switching the limit off lifts it while maxLength_ keeps its value.
    return maxLengthEnabled_ && maxLength_ > 0 ? static_cast<size_t>(maxLength_) : 0;
}

void TextField::setText(const std::string& text) {
    text_ = limit() ? cutToCharacters(text, limit()) : text;
}

void TextField::setMaxLength(int length) {
    maxLength_ = length > 0 ? length : 0;
    maxLengthEnabled_ = maxLength_ > 0;
    // Applies the new limit to the present text: 3 turns "hello" into "hel".
    setText(text_);
}

void TextField::report(TextFieldEventType type) {
    if (!fieldListener_) return;
    // Calls a copy, since the handler may replace fieldListener_, and holds a reference so the
    // field outlives the call.
    TextFieldEventListener listener = fieldListener_;
    retain();
    listener(this, type);
    release();
}

void TextField::attachWithIME() {
    if (attached_ == this) return;
    // The old field reports its detach before this one takes the keyboard, so that listener sees
    // no field attached.
    if (attached_) attached_->detachWithIME();
    attached_ = this;
    report(TextFieldEventType::AttachWithIME);
}

void TextField::detachWithIME() {
    if (attached_ != this) return;
    attached_ = nullptr;
    report(TextFieldEventType::DetachWithIME);
}

void TextField::insertText(const std::string& text) {
    if (attached_ != this || text.empty()) return;
    std::string added = text;
    if (limit()) {
        const size_t have = countCharacters(text_);
        // The text can already be longer than the limit, because setMaxLengthEnabled() does not
        // cut it; without this check the unsigned subtraction below would wrap.
        if (have >= limit()) return;
        // With limit 5 and 3 characters present, "abc" is cut to "ab".
        added = cutToCharacters(text, limit() - have);
    }
    text_ += added;
    report(TextFieldEventType::InsertText);
}

void TextField::deleteBackward() {
    if (attached_ != this || text_.empty()) return;
    // Steps back to the first byte of the last character: for the three bytes of "aé", end goes
    // from 2 to 1 and "a" remains.
    size_t end = text_.size() - 1;
    while (end > 0 && isContinuationByte(text_[end])) --end;
    text_.erase(end);
    report(TextFieldEventType::DeleteBackward);
}

void TextField::onTouchEnded(const Vec2& worldPoint) {
    Widget::onTouchEnded(worldPoint);
    attachWithIME();
}

void TextField::onExit() {
    // The keyboard closes when its field leaves the screen.
    detachWithIME();
    Widget::onExit();
}

Widget* TextField::createCloneInstance() const {
    return TextField::create();
}

void TextField::copySpecialProperties(const Widget* model) {
    Widget::copySpecialProperties(model);
    const auto* field = dynamic_cast<const TextField*>(model);
    if (!field) return;
    // The keyboard is not copied: attached_ still points to whichever field held it.
    text_ = field->text_;
    placeholder_ = field->placeholder_;
    fontName_ = field->fontName_;
    fontSize_ = field->fontSize_;
    maxLength_ = field->maxLength_;
    maxLengthEnabled_ = field->maxLengthEnabled_;
    password_ = field->password_;
    fieldListener_ = field->fieldListener_;
}

}  // namespace engine
