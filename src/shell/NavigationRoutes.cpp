#include "battle/Zhandou.h"
#include "battle/Zhunbei.h"
#include "friends/Haoyouxuanze.h"
#include "friends/Jiahaoyou.h"
#include "shell/CreateChar.h"
#include "shell/StartScene.h"
#include "ui/Navigator.h"

namespace tova {

namespace {

template <class S>
engine::Layer* makeLayer() {
    return S::create();
}

}  // namespace

// The screens one subsystem opens in another (ui/Navigator.h); the name is the screen's name.
const std::vector<navigator::Route>& navigationRoutes() {
    static const std::vector<navigator::Route> routes = {
        {"Zhunbei", &makeLayer<Zhunbei>, nullptr},
        {"Haoyouxuanze", &makeLayer<Haoyouxuanze>, nullptr},
        {"Zhandou", &makeLayer<Zhandou>, &Zhandou::scene},
        {"Jiahaoyou", &makeLayer<Jiahaoyou>, nullptr},
        {"CreateChar", &makeLayer<CreateChar>, nullptr},
        {"StartScene", &makeLayer<StartScene>, &StartScene::scene},
    };
    return routes;
}

}  // namespace tova
