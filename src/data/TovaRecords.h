#pragma once

// Plain value records of the data store. Texts are fixed-size NUL-terminated UTF-8 fields, filled
// through copyText (cut at size - 1 bytes on a character boundary). Fields the owner fills later
// start at zero.

#include <cstdint>
#include <string>
#include <vector>

namespace tova {

struct CardInfo {
    int32_t id = -1;   // card type, a row of the card table
    int32_t seq = -1;  // instance number in the player's bag
    char name[20] = {};
    int32_t lv = 0;
    int32_t atk = 0;
    int32_t hp = 0;
    int32_t sex = 0;
    int32_t country = 0;
    int32_t group = 0;
    int32_t star = 0;
    int32_t cardClass = 0;  // the card table's "class"
    int32_t skill = 0;
    int32_t exp = 0;
    int32_t nexp = 0;
    int32_t pexp = 0;
    int32_t boardIndex = 0;  // board slot of a copy dealt in a battle
    char card_desc[1000] = {};
};

struct BaseInfo {
    int32_t playerId = 0;
    char nick[20] = {};
    int32_t sex = 0;
    int32_t bction = 0;  // action points
    int32_t resume = 0;  // seconds to the next action point, -1 at the ceiling
    int32_t deckAttack = 0;
    int32_t deckHp = 0;
    int32_t party = 0;
    char icon[20] = {};
    int32_t money = 0;
    int32_t diamond = 0;
    int32_t head = 0;
    int32_t friendcoin = 0;
    int32_t clothes = 0;
    int32_t weapon = 0;
    int32_t cardgroup[5] = {-1, -1, -1, -1, -1};  // deck slot seqs
    int32_t socialCardSeq = -1;                   // the card lent to friends
    int32_t playerLv = 0;
    int32_t playerExp = 0;
    int32_t playerNeedExp = 0;
    char desc[152] = {};
};

struct ChannelUserInfo {
    int32_t channelId = 0;
    char qId[255] = {};
    char uId[100] = {};
    char uName[64] = {};
    char uSex[20] = {};
    char uArea[101] = {};
};

struct PropInfo {
    int32_t id = 0;
    char name[40] = {};
    int32_t count = 0;
    char desc[152] = {};
    int32_t price = 0;
    int32_t kitType = 0;
    int32_t kitEffect = 0;
    char image[20] = {};
    int32_t keepSeconds = 0;
};

struct EquipInfo {
    int32_t id = 0;
    char name[20] = {};
    char image[20] = {};
    int32_t count = 0;
    char desc[152] = {};
    int32_t effectType = 0;
    int32_t effectPercent = 0;
    int32_t group = 0;
    int32_t price = 0;
    int32_t seq = 0;
};

struct MaterialInfo {
    int32_t id = 0;
    char name[20] = {};
    int32_t count = 0;
};

struct LibaoInfo {
    int32_t id = 0;
    char name[20] = {};
    char image[20] = {};
    char card[20] = {};
    char card_num[20] = {};
    char prop[20] = {};
    char prop_num[20] = {};
    char material[20] = {};
    char material_num[20] = {};
    char equip[20] = {};
    char equip_num[20] = {};
    int32_t gold = 0;
    int32_t diamond = 0;
    int32_t price = 0;
    char desc[152] = {};
};

struct DiamondInfo {
    int32_t id = 0;
    int32_t num = 0;
    char pri[30] = {};
    char hpri[30] = {};
    char desc[40] = {};
    char disc[12] = {};
};

struct StoreList {
    std::vector<EquipInfo> equips;
    std::vector<PropInfo> props;
    std::vector<LibaoInfo> libaos;
    std::vector<DiamondInfo> diamonds;
};

struct FriendInfo {
    int32_t flv = 0;
    int32_t fid = -1;  // -1: nobody (a default record is no partner)
    int32_t fsex = 0;
    char fname[40] = {};
    int32_t fcid = 0;
    int32_t fclv = 0;
    int32_t fchp = 0;
    int32_t fcatk = 0;
    int32_t fcgroup = 0;
    int32_t fcstar = 0;
    int32_t isFriend = 0;
};

struct TransitInfo {
    int32_t id = 0;
    int32_t isget = 0;
    std::string name;
    std::string desc;
};

struct GameServer {
    int32_t socketPort = 0;
    char name[52] = {};
    int32_t state = 0;
    int32_t httpPort = 0;
    char ip[52] = {};
};

// Progress in one difficulty: chapter, section and stage reached.
struct FbJindu {
    int32_t zhang = 0;
    int32_t jie = 0;
    int32_t guan = 0;
    // Parses "zhang,jie,guan"; missing pieces read as 0.
    static FbJindu fromText(const char* text);
};

// One stage row. Copyable with its four id lists.
struct FbInfo {
    int32_t zhang_id = 0;
    int32_t jie_id = 0;
    int32_t xiaoguan_id = 0;
    char desc[100] = {};
    char zhang_img[20] = {};
    char jie_img[20] = {};
    int32_t xiaoguan_pos_x = 0;
    int32_t xiaoguan_pos_y = 0;
    int32_t is_boss = 0;
    char monster[30] = {};
    char reward_pool[30] = {};
    char reward_pool_item[30] = {};
    char reward_pool_material[30] = {};
    int32_t money_min = 0;
    int32_t money_max = 0;
    std::vector<int32_t> monsterIds;
    std::vector<int32_t> rewardCardIds;
    std::vector<int32_t> rewardPropIds;
    std::vector<int32_t> rewardMaterialIds;
};

// One step of the experience-bar animation after an enhancement.
struct PrgPara {
    int32_t step = 0;
    float from = 0.0f;
    float to = 0.0f;
};

struct PlayerInfo {
    PlayerInfo() = default;
    PlayerInfo(const PlayerInfo&) = delete;
    PlayerInfo& operator=(const PlayerInfo&) = delete;
    ~PlayerInfo();

    ChannelUserInfo* channelUser = nullptr;  // owned
    BaseInfo* baseInfo = nullptr;            // owned; replaced by each character answer
    std::vector<CardInfo> cards;             // the card bag, in server order
    std::vector<PropInfo> props;
    std::vector<EquipInfo> equips;
    std::vector<MaterialInfo> materials;
    std::vector<FriendInfo> friends;
    std::vector<FriendInfo> friendReqs;
    std::vector<FriendInfo> searchResults;
    std::vector<FriendInfo> randomFriends;
    FriendInfo battleFriend;
    FbJindu* ptJindu = nullptr;  // owned: normal stages
    FbJindu* hdJindu = nullptr;  // owned: hard stages
    std::vector<TransitInfo> transits;

    // Replace an owned record (the old one is freed).
    void setBaseInfo(BaseInfo* info);
    void setChannelUser(ChannelUserInfo* info);
    void setPtJindu(FbJindu* jindu);
    void setHdJindu(FbJindu* jindu);

    // A friend deleted: every entry of that player leaves `friends`.
    void removeFriend(int32_t fid);
    // A friend request answered: when accepted, every request of that player joins `friends`;
    // either way they leave `friendReqs`.
    void settleFriendRequest(int32_t fid, bool accepted);
};

struct MonsterInfo {
    int32_t id = 0;
    char name[60] = {};
    char desc[100] = {};
    char image[40] = {};
    int32_t skill = 0;
    int32_t base_attack = 0;
    int32_t base_hp = 0;
    int32_t lv = 0;
    int32_t group = 0;
};

// The fields every skill family shares; `type` is -1 when the lookup found nothing.
struct SkillInfoBase {
    int32_t type = -1;
    char name[40] = {};
    char desc[200] = {};
    char skill_img[40] = {};
    char skill_name_img[40] = {};
    float skill_ratio_main = 0.0f;
    float skill_ratio_second = 0.0f;
};

struct SkillCountryInfo : SkillInfoBase {  // 8001
    int32_t is_need = 0, need = 0, qin = 0, chu = 0, qi = 0, yan = 0, zhao = 0, wei = 0, han = 0,
            zhongbu = 0, bashu = 0;
};
struct SkillSexInfo : SkillInfoBase {  // 8002
    int32_t is_need = 0, need = 0, male = 0, female = 0;
};
struct SkillStarInfo : SkillInfoBase {  // 8003
    int32_t is_need = 0, left = 0, need = 0, star = 0;
};
struct SkillGroupInfo : SkillInfoBase {  // 8004
    int32_t is_need = 0, need = 0, ru = 0, mo = 0, dao = 0, fa = 0, zongheng = 0, yinyang = 0,
            wu = 0;
};
struct SkillPosInfo : SkillInfoBase {  // 8005
    int32_t need_pos = 0;
};
struct SkillSpcBosInfo : SkillInfoBase {  // 8006
    int32_t attribute = 0;
    char need_attribute[40] = {};
};
struct SkillSpcGuanInfo : SkillInfoBase {  // 8007
    int32_t need_zhang = 0, need_jie = 0, need_type = 0;
};
struct SkillSpcCardInfo : SkillInfoBase {  // 8008
    int32_t need = 0, card1 = 0, card2 = 0, card3 = 0, card4 = 0;
};
struct SkillHpInfo : SkillInfoBase {  // 8009
    int32_t need_hp = 0, is_need = 0;
};
struct SkillLevelInfo : SkillInfoBase {  // 8010
    int32_t need_level = 0;
};

// The pending real-money diamond purchase (the shop fills and reads it).
struct DiamondOrder {
    int32_t quantity = 0;
    char desc[40] = {};
    std::string purchaseRef;
};

}  // namespace tova
