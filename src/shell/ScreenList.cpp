#include "battle/Zhandou.h"
#include "battle/Zhandoujieguo.h"
#include "battle/Zhunbei.h"
#include "cards/CardDetail.h"
#include "cards/KazubianchengNew.h"
#include "cards/Qianghua.h"
#include "cards/Xuanka.h"
#include "draw/ChoukaNei.h"
#include "draw/ChoukaWai.h"
#include "friends/FriendTabs.h"
#include "friends/Haoyouxuanze.h"
#include "friends/Jiahaoyou.h"
#include "friends/Shejiao.h"
#include "guide/NewGuide.h"
#include "guide/Xinshouyindao.h"
#include "home/Qiandao.h"
#include "home/Shangcheng.h"
#include "home/Shezhi.h"
#include "home/Shouye.h"
#include "home/Xuanxiang.h"
#include "home/Zhongzhuanzhan.h"
#include "shell/CreateChar.h"
#include "shell/Gonggao.h"
#include "shell/HotUpdateLayer.h"
#include "shell/Login.h"
#include "shell/MainScene.h"
#include "shell/Register.h"
#include "shell/StartScene.h"
#include "shell/Xuanfu.h"
#include "story/ConversationLayer.h"
#include "story/GushiNei.h"
#include "story/GushiWaiNew.h"
#include "ui/MotaiDialog.h"
#include "ui/Screen.h"

namespace tova {

// One line per screen: the content test holds each declaration against content/.
const std::vector<const ScreenSpec*>& screenSpecs() {
    static const std::vector<const ScreenSpec*> specs = {
        // clang-format off
        &MotaiDialog::kSpec,
        &StartScene::kSpec,
        &HotUpdateLayer::kSpec,
        &Login::kSpec,
        &Register::kSpec,
        &Xuanfu::kSpec,
        &CreateChar::kSpec,
        &Gonggao::kSpec,
        &MainScene::kSpec,
        &Xinshouyindao::kSpec,
        &NewGuide::kSpec,
        &NewGuideTwo::kSpec,
        &NewGuideThree::kSpec,
        &NewGuideFour::kSpec,
        &NewGuideFive::kSpec,
        &CardDetail::kSpec,
        &Shejiao::kSpec,
        &Haoyouliebiao::kSpec,
        &Haoyouqingqiu::kSpec,
        &Haoyousousuo::kSpec,
        &Shouye::kSpec,
        &Shangcheng::kSpec,
        &Qiandao::kSpec,
        &Zhongzhuanzhan::kSpec,
        &Xuanxiang::kSpec,
        &Shezhi::kSpec,
        &Qianghua::kSpec,
        &Xuanka::kSpec,
        &KazubianchengNew::kSpec,
        &ChoukaWai::kSpec,
        &ChoukaNei::kSpec,
        &Zhandou::kSpec,
        &Zhandoujieguo::kSpec,
        &Jiahaoyou::kSpec,
        &ConversationLayer::kSpec,
        &GushiWaiNew::kSpec,
        &GushiNei::kSpec,
        &Zhunbei::kSpec,
        &Haoyouxuanze::kSpec,
        // clang-format on
    };
    return specs;
}

}  // namespace tova
