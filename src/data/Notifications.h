/*
 * Holds the strings by which posters and observers of a notification find each other, so both
 * sides must use the same constant. The constants come first, then an array that repeats the
 * table's share of them in table order, then the numbered guide steps, whose names are built at
 * run time by guideStep(), and last the names kept out of the table. Changing a string here
 * changes it for the code that uses the constant, but not for a place that spells the name out
 * itself.
 */
#pragma once

// The names of the notifications the game posts through the engine's notification centre, one
// constant each, so that a name is written once and a typo is a compile error. The store's table
// of names (TovaData::notificationNames()) is built from kTableNames and the guide's step names.
// The number at the end of an "MSG_" name is the command id of the server answer it announces.

#include <string>

namespace tova::notification {

// The store's table, in its order.
inline constexpr const char* kRefreshZhang = "refresh_zhang";
inline constexpr const char* kRefreshQSelectedmaincard = "refresh_q_selectedmaincard";
inline constexpr const char* kRefreshQSelectedsucaicard = "refresh_q_selectedsucaicard";
inline constexpr const char* kRefreshJSelectedmaincard = "refresh_j_selectedmaincard";
inline constexpr const char* kRefreshJSelectedsecondcard = "refresh_j_selectedsecondcard";
inline constexpr const char* kRefreshGushineiXiaoguan = "refresh_gushinei_xiaoguan";
inline constexpr const char* kDelAddedlayer = "del_addedlayer";
inline constexpr const char* kActionMaincardjingyan = "action_maincardjingyan";
inline constexpr const char* kRefreshKazu = "refresh_kazu";
inline constexpr const char* kRefreshLogininfo = "refresh_logininfo";
inline constexpr const char* kShakeBg = "shake_bg";
// The digit here is part of the name, one notification for each of 1 to 5; it is not a command id,
// since that reading belongs to the "MSG_" names with a server answer behind them.
inline constexpr const char* kConversationOverTiming1 = "conversation_over_timing_1";
inline constexpr const char* kConversationOverTiming2 = "conversation_over_timing_2";
inline constexpr const char* kConversationOverTiming3 = "conversation_over_timing_3";
inline constexpr const char* kConversationOverTiming4 = "conversation_over_timing_4";
inline constexpr const char* kConversationOverTiming5 = "conversation_over_timing_5";
inline constexpr const char* kEnableBtns = "enable_btns";
inline constexpr const char* kDisableBtns = "disable_btns";
inline constexpr const char* kAddBuydiamondAni = "add_buydiamond_ani";
// Success, failure and error are three separate names, so code that waits for a purchase to end
// has to observe all three to hear of each outcome.
inline constexpr const char* kBuyDiamondSuccess = "buy_diamond_success";
inline constexpr const char* kBuyDiamondFailed = "buy_diamond_failed";
inline constexpr const char* kBuyDiamondError = "buy_diamond_error";
inline constexpr const char* kToRootScene = "to_root_scene";
inline constexpr const char* kShowCarddetailOver = "show_carddetail_over";
// Not the same string as "del_waitlayer" below: an observer of one does not hear the other.
inline constexpr const char* kRemoveWaiterlayer = "remove_waiterlayer";
inline constexpr const char* kUpdateLoadingbar = "update_loadingbar";
inline constexpr const char* kAddWaitlayer = "add_waitlayer";
inline constexpr const char* kDelWaitlayer = "del_waitlayer";
inline constexpr const char* kMsgRegister = "MSG_REGISTER_200";
inline constexpr const char* kMsgCreateChar = "MSG_CREATECHAR_201";
inline constexpr const char* kMsgLogin = "MSG_LOGIN_202";
// Id 999 stands between 202 and 211 because this list follows the table's order, not the order of
// the ids.
inline constexpr const char* kMsgFirstLink = "MSG_FIRSTLINK_999";
inline constexpr const char* kMsgGetCharInfo = "MSG_GETCHARINFO_211";
inline constexpr const char* kMsgGetPropInfo = "MSG_GETPROPINFO_212";
inline constexpr const char* kMsgGetEquipInfo = "MSG_GETEQUIPINFO_213";
inline constexpr const char* kMsgGetAllCard = "MSG_GETALLCARD_214";
inline constexpr const char* kMsgGetJindu = "MSG_GETJINDU_215";
// The ids have gaps (215 is followed by 217, 220 by 222), so a name cannot be found by counting on
// from its neighbour.
inline constexpr const char* kMsgGetMaterial = "MSG_GETMATERIAL_217";
inline constexpr const char* kMsgGetGonggao = "MSG_GETGONGGAO_218";
inline constexpr const char* kMsgGetTransitInfo = "MSG_GETTRANSITINFO_219";
inline constexpr const char* kMsgGetSocialCardInfo = "MSG_GETSOCIALCARDINFO_220";
inline constexpr const char* kMsgSendKazu = "MSG_SENDKAZU_222";
inline constexpr const char* kMsgZhandoukaishi = "MSG_ZHANDOUKAISHI_252";
// Ids 252 and 253 have a name each, as do 255 and 256 below; an observer that serves both variants
// registers for both names.
inline constexpr const char* kMsgNewZhandoukaishi = "MSG_NEWZHANDOUKAISHI_253";
inline constexpr const char* kMsgZhandoushengli = "MSG_ZHANDOUSHENGLI_255";
inline constexpr const char* kMsgNewZhandoushengli = "MSG_NEWZHANDOUSHENGLI_256";
inline constexpr const char* kMsgQianghua = "MSG_QIANGHUA_262";
inline constexpr const char* kMsgJinjie = "MSG_JINJIE_264";
inline constexpr const char* kMsgStoreList = "MSG_STORELIST_301";
inline constexpr const char* kMsgBuyZuanshi = "MSG_BUYZUANSHI_302";
inline constexpr const char* kMsgBuyGoods = "MSG_BUYGOODS_303";
inline constexpr const char* kMsgGetDiamondList = "MSG_GETDIAMONDLIST_304";
inline constexpr const char* kMsgYicichouka = "MSG_YICICHOUKA_312";
inline constexpr const char* kMsgShicichouka = "MSG_SHICICHOUKA_314";
inline constexpr const char* kMsgGetLoginPrize = "MSG_GETLOGINPRIZE_401";
inline constexpr const char* kMsgChargeTransit = "MSG_CHARGETRANSIT_402";
inline constexpr const char* kMsgGetFriendList = "MSG_GETFRIENDLIST_501";
inline constexpr const char* kMsgSendFriendReq = "MSG_SENDFRIENDREQ_502";
inline constexpr const char* kMsgAcceptFriendReq = "MSG_ACCEPTFRIENDREQ_503";
inline constexpr const char* kMsgRefuseFriendReq = "MSG_REFUSEFRIENDREQ_504";
inline constexpr const char* kMsgUpdateSocialCard = "MSG_UPDATESOCIALCARD_505";
inline constexpr const char* kMsgSearchFriend = "MSG_SEARCHFRIEND_506";
inline constexpr const char* kMsgDelFriend = "MSG_DELFRIEND_507";
inline constexpr const char* kMsgGetFriendReq = "MSG_GETFRIENDREQ_508";
inline constexpr const char* kMsgGetRandomFriendList = "MSG_GETRANDOMFRIENDLIST_509";
inline constexpr const char* kMsgHeartbeat = "MSG_HEARTBEAT_666";

// The order is kept by hand and matches the constants above, from kRefreshZhang to kMsgHeartbeat.
// A new constant does not enter the table by being declared; it has to be listed here too, and
// inserting it in the middle shifts the position of the entries after it.
inline constexpr const char* kTableNames[] = {
    kRefreshZhang,
    kRefreshQSelectedmaincard,
    kRefreshQSelectedsucaicard,
    kRefreshJSelectedmaincard,
    kRefreshJSelectedsecondcard,
    kRefreshGushineiXiaoguan,
    kDelAddedlayer,
    kActionMaincardjingyan,
    kRefreshKazu,
    kRefreshLogininfo,
    kShakeBg,
    kConversationOverTiming1,
    kConversationOverTiming2,
    kConversationOverTiming3,
    kConversationOverTiming4,
    kConversationOverTiming5,
    kEnableBtns,
    kDisableBtns,
    kAddBuydiamondAni,
    kBuyDiamondSuccess,
    kBuyDiamondFailed,
    kBuyDiamondError,
    kToRootScene,
    kShowCarddetailOver,
    kRemoveWaiterlayer,
    kUpdateLoadingbar,
    kAddWaitlayer,
    kDelWaitlayer,
    kMsgRegister,
    kMsgCreateChar,
    kMsgLogin,
    kMsgFirstLink,
    kMsgGetCharInfo,
    kMsgGetPropInfo,
    kMsgGetEquipInfo,
    kMsgGetAllCard,
    kMsgGetJindu,
    kMsgGetMaterial,
    kMsgGetGonggao,
    kMsgGetTransitInfo,
    kMsgGetSocialCardInfo,
    kMsgSendKazu,
    kMsgZhandoukaishi,
    kMsgNewZhandoukaishi,
    kMsgZhandoushengli,
    kMsgNewZhandoushengli,
    kMsgQianghua,
    kMsgJinjie,
    kMsgStoreList,
    kMsgBuyZuanshi,
    kMsgBuyGoods,
    kMsgGetDiamondList,
    kMsgYicichouka,
    kMsgShicichouka,
    kMsgGetLoginPrize,
    kMsgChargeTransit,
    kMsgGetFriendList,
    kMsgSendFriendReq,
    kMsgAcceptFriendReq,
    kMsgRefuseFriendReq,
    kMsgUpdateSocialCard,
    kMsgSearchFriend,
    kMsgDelFriend,
    kMsgGetFriendReq,
    kMsgGetRandomFriendList,
    kMsgHeartbeat,
};

// The guide's step notifications "MSG_XSYD_1" ... "MSG_XSYD_32" (also in the store's table): the
// overlay of a step posts one when the player does what it shows.
inline constexpr int kGuideSteps = 32;
// Here the number at the end is the step, not a command id, although the name starts with "MSG_".
// The step is not checked against kGuideSteps: 33 gives "MSG_XSYD_33", a name outside the
// documented range. The string is returned by value, so a caller that passes its c_str() on must
// keep the string alive for as long as the pointer is used.
std::string guideStep(int step);

// Names outside the store's table.
inline constexpr const char* kChannelLogin = "opopopopopopop";  // the bridge: the SDK's login
// A different name from kBuyDiamondSuccess in the table; the two are not interchangeable.
inline constexpr const char* kSdkPaySuccess = "sdkPaySuccess";  // the bridge: a payment is done
// This and the digit strings below are plain names compared as text; their digits are neither
// command ids nor guide steps.
inline constexpr const char* kGuideClose = "111111";            // the guide overlay goes
inline constexpr const char* kGuideHideTarget = "222222";       // its tap target hides
inline constexpr const char* kGuideShowTarget = "333333";       // its buttons take touches again
inline constexpr const char* kBattleGuideCard = "88998899";     // the battle's guided card turn

}  // namespace tova::notification
