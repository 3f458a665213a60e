#pragma once

#include <string>

#include "ui/Screen.h"

namespace engine {
class ImageView;
class TextField;
}  // namespace engine

namespace tova {

// False when the character name holds ASCII punctuation other than the space and the bytes
// 0x22 to 0x2F ('!', ':' to '@', '[' to '`', '{' to '~'); spaces and Chinese characters pass.
bool isValidCharacterName(const std::string& name);

// The character creation a new player reaches after the opening story pages: a name, then the
// creation (201), then the announcement and loading.
class CreateChar : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static constexpr float kKeyboardShift = 310;

    static CreateChar* create();
    CreateChar();
    bool init() override;

    void createCharCallback(engine::Ref* sender);
    void sendCreateCharData();
    void receiveCreateCharData(engine::Ref* object);
    // A lost connection's pop-up closed: back to the start scene, to log in again.
    void toRootScene(engine::Ref* object);

private:
    engine::TextField* name_ = nullptr;
};

}  // namespace tova
