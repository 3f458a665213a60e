#pragma once

#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Layout;
}  // namespace engine

namespace tova {

// The daily sign-in: one slot per row of the sign-in prize table. Earlier days are stamped,
// today's prize takes one tap (request 401) while it has not been taken, later days are grey.
class Qiandao : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Qiandao* create();
    Qiandao();
    ~Qiandao() override;
    bool init() override;

    void initWupinList();
    void zhangkaiAni();
    void qiandaoTouch(engine::Ref* sender);
    void sendGetLoginPrize();
    void receiveGetLoginPrizeData(engine::Ref* object);
    void showLoginPrize(engine::Ref* object);
    void guanbiTouch(engine::Ref* sender);

    // The slot of day `index` (0 first) in the prize panel, or null.
    engine::ImageView* slot(int index) const;

private:
    engine::ImageView* frame_ = nullptr;
    engine::Layout* prizePanel_ = nullptr;
    engine::Button* close_ = nullptr;
    engine::ImageView* stamp_ = nullptr;  // the claim animation's flying stamp, while it flies
    int signDays_ = 0;
    int prizeTaken_ = 0;
};

}  // namespace tova
