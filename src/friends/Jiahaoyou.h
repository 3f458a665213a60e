#pragma once

#include "ui/Screen.h"

namespace engine {
class Button;
class Label;
class Layout;
}  // namespace engine

namespace tova {

// The offer, after a battle fought with a stranger's card, to befriend that player. Asking sends
// the friend request (502) and shows that it went out; declining, or OK after asking, leaves the
// battle: the battle scene is popped and "refresh_gushinei_xiaoguan" (with fbMode) and
// "del_addedlayer" are posted.
class Jiahaoyou : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Jiahaoyou* create();
    Jiahaoyou();
    ~Jiahaoyou() override;
    bool init() override;

    void shenqingTouch(engine::Ref* sender);
    void finishTouch(engine::Ref* sender);
    void receiveFriendReq(engine::Ref* object);

private:
    engine::Layout* askPanel_ = nullptr;
    engine::Layout* sentPanel_ = nullptr;
    bool asked_ = false;
    bool finished_ = false;
};

}  // namespace tova
