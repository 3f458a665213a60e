#pragma once

#include <string>
#include <vector>

#include "ui/Screen.h"

namespace engine {
class Array;
class Node;
class ImageView;
class Widget;
class Label;
}  // namespace engine

namespace tova {

// A story conversation, line by line: the speaker's name and portrait (left, right or none) over a
// dialogue box that advances on a tap. Its opener fills the store's conversationList with the rows
// and conversationOverName with the notification to post after the last line, observes that name
// and adds the layer as its own child; after the last tap the layer removes itself and posts it.
class ConversationLayer : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static ConversationLayer* create();
    // Opens the current stage's (curZhangId, curJieId, curXiaoguanId) conversation of `timing`
    // over `opener`, to end with `endName`, as every opener does: the store takes the rows and
    // the name, and the layer becomes the opener's child. False, with nothing shown, when the
    // stage has no line for that timing (the opener goes straight on).
    static bool openForStage(engine::Node* opener, int timing, const char* endName);
    ConversationLayer() : Screen(kUses) {}
    ~ConversationLayer() override;
    bool init() override;

    // Touch handler of the dialogue box: the next line, or the end after the last one.
    void diTouch(engine::Ref* sender);

    size_t currentLine() const { return line_; }
    size_t lineCount() const { return count_; }
    // The line shown now (its speaker's name, "" for none) and the box a tap advances (null
    // without its layout): what a player reads and touches.
    std::string shownName() const;
    std::string shownContent() const;
    engine::Widget* box() const { return box_; }

    // A line's text: "%m" becomes the player's name and "%f" the speaker's, in one pass, so a
    // name holding either sign is shown as it is.
    static std::string fillContent(const std::string& content, const std::string& player,
                                   const std::string& speaker);

private:
    void showLine(size_t index);

    engine::Array* rows_ = nullptr;  // retained: the rows handed over at creation
    size_t line_ = 0;
    size_t count_ = 0;
    std::string endName_;
    std::vector<std::string> portraits_;  // the portrait files loaded

    engine::Widget* box_ = nullptr;
    engine::Label* content_ = nullptr;
    engine::Label* name_ = nullptr;
    engine::ImageView* left_ = nullptr;
    engine::ImageView* right_ = nullptr;
};

}  // namespace tova
