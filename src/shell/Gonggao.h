#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Label;
class Scene;
}  // namespace engine

namespace tova {

// The announcement and loading: every entry into the game passes here. It puts the update
// folder in front of the search paths, loads the configuration tables, shows the server's
// announcement, and on OK fetches the player's whole state in a fixed chain of ten requests
// (progress 10 % ... 100 %) before it hands over to the main scene.
class Gonggao : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;

    // The dispatcher first, then the layer.
    static engine::Scene* scene();
    static Gonggao* create();
    Gonggao();
    bool init() override;

    // Loads every configuration table of the load list (the text tables are the start
    // scene's).
    void readAllXmls();

    void okCallback(engine::Ref* sender);
    void showLoadingPanel();
    // Moves the bar to `percent`; at 100 the main scene follows at once.
    void sendNotificationPercent(int percent);
    void jumpIntoShouyeScene();

    void receiveGetPropInfoData(engine::Ref* object);
    void receiveGetMaterialInfoData(engine::Ref* object);
    void receiveGetEquipInfoData(engine::Ref* object);
    void receiveGetAllCardData(engine::Ref* object);
    void receiveGetJinduData(engine::Ref* object);
    void receiveGetCharInfoData(engine::Ref* object);
    void receiveGetStoreListData(engine::Ref* object);
    void receiveGetTransitInfoData(engine::Ref* object);
    void receiveGetSocialCardData(engine::Ref* object);
    void receiveGetDiamondListData(engine::Ref* object);

    int progress() const { return progress_; }
    // A lost connection's (or a failed loading's) pop-up closed: back to the start scene.
    void toRootScene(engine::Ref* object);
    // While the loading runs, every frame: a pop-up shown over it (a refused or unreadable answer)
    // leads to the start scene when closed, and an answer that does not come within the answer
    // time-out ends the connection as any request's does.
    void watchLoading(float dt);
    // A link of the loading went out: its answer's time starts.
    void linkSent();
    const std::vector<std::string>& tableList() const { return tables_; }

private:
    engine::Label* announcement_ = nullptr;
    engine::Button* ok_ = nullptr;
    engine::ImageView* noticeBackground_ = nullptr;
    engine::ImageView* progressBackground_ = nullptr;
    engine::ImageView* progressBar_ = nullptr;
    engine::ImageView* base_ = nullptr;
    engine::Label* loading_ = nullptr;
    char resourceDir_[300] = {};
    std::vector<std::string> tables_;
    int progress_ = 0;
    bool left_ = false;        // the main scene was asked for
    float waitedSeconds_ = 0;  // of game time, since the last link of the loading went out
    std::chrono::steady_clock::time_point linkSentAt_;
};

}  // namespace tova
