/*
 * Gathers the addresses of the screens' kUses declarations in one list, so that a caller can go
 * through what the screens declare without creating any of them. The entries point to static
 * members, which last as long as the program, so the list owns nothing and nobody has to free it.
 */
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
const std::vector<const ScreenUses*>& screenUses() {
    // Built once, at the first call, and returned by reference from then on. Only addresses are
    // taken, so building the list doesn't depend on whether the kUses objects of other source
    // files are initialised yet; reading through the pointers does. A new screen needs its header
    // above and a line here, since nothing registers itself.
    static const std::vector<const ScreenUses*> specs = {
        // clang-format off
        &MotaiDialog::kUses,
        &StartScene::kUses,
        &HotUpdateLayer::kUses,
        &Login::kUses,
        &Register::kUses,
        &Xuanfu::kUses,
        &CreateChar::kUses,
        &Gonggao::kUses,
        &MainScene::kUses,
        &Xinshouyindao::kUses,
        &NewGuide::kUses,
        &NewGuideTwo::kUses,
        &NewGuideThree::kUses,
        &NewGuideFour::kUses,
        &NewGuideFive::kUses,
        &CardDetail::kUses,
        &Shejiao::kUses,
        &Haoyouliebiao::kUses,
        &Haoyouqingqiu::kUses,
        &Haoyousousuo::kUses,
        &Shouye::kUses,
        &Shangcheng::kUses,
        &Qiandao::kUses,
        &Zhongzhuanzhan::kUses,
        &Xuanxiang::kUses,
        &Shezhi::kUses,
        &Qianghua::kUses,
        &Xuanka::kUses,
        &KazubianchengNew::kUses,
        &ChoukaWai::kUses,
        &ChoukaNei::kUses,
        &Zhandou::kUses,
        &Zhandoujieguo::kUses,
        &Jiahaoyou::kUses,
        &ConversationLayer::kUses,
        &GushiWaiNew::kUses,
        &GushiNei::kUses,
        &Zhunbei::kUses,
        &Haoyouxuanze::kUses,
        // clang-format on
    };
    return specs;
}

}  // namespace tova
