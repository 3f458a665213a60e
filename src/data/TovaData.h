#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Array.h"
#include "base/Dictionary.h"
#include "data/MessageMailbox.h"
#include "data/TovaRecords.h"

namespace engine {
class Node;
}
namespace tinyxml2 {
class XMLElement;
}

namespace tova {

// The configuration tables: one engine array of rows per XML table; a row is an engine
// dictionary from field tag to engine string, in file order.
struct TovaTables {
    engine::Array* loginPrize = nullptr;     // "xml/loginprize.xml"
    engine::Array* ptfb = nullptr;           // "xml/ptfbnew.xml" normal stages
    engine::Array* hdfb = nullptr;           // "xml/hdfbnew.xml" hard stages
    engine::Array* card = nullptr;           // "xml/card_dt.xml"
    engine::Array* jinjie = nullptr;         // "xml/jinjiegongshi.xml" evolution rules
    engine::Array* monster = nullptr;        // "xml/monster_dt.xml"
    engine::Array* material = nullptr;       // "xml/material_dt.xml"
    engine::Array* items = nullptr;          // "xml/items_dt.xml" props
    engine::Array* equip = nullptr;          // "xml/equip_dt.xml"
    engine::Array* libao = nullptr;          // "xml/libao_dt.xml" gift packs
    engine::Array* duihua = nullptr;         // "xml/duihua.xml" conversations
    engine::Array* xingming = nullptr;       // "xml/xingming.xml" speaker names
    engine::Array* language = nullptr;       // "language/language.xml" interface texts
    engine::Array* xinshouyindao = nullptr;  // "xinshouyindao/xinshouyindao.xml" guide talk
    engine::Array* skillCountry = nullptr;   // 8001 "xml/skill_country.xml"
    engine::Array* skillSex = nullptr;       // 8002 "xml/skill_sex.xml"
    engine::Array* skillStar = nullptr;      // 8003 "xml/skill_star.xml"
    engine::Array* skillGroup = nullptr;     // 8004 "xml/skill_group.xml"
    engine::Array* skillPos = nullptr;       // 8005 "xml/skill_pos.xml"
    engine::Array* skillSpcBos = nullptr;    // 8006 "xml/skill_spc_bos.xml"
    engine::Array* skillSpcGuan = nullptr;   // 8007 per-stage skills: no file fills it
    engine::Array* skillSpcCard = nullptr;   // 8008 "xml/skill_spc_card.xml"
    engine::Array* skillHp = nullptr;        // 8009 "xml/skill_hp.xml"
    engine::Array* skillLevel = nullptr;     // 8010 "xml/skill_level.xml"

    // The array a table file loads into; null for files whose rows are dropped (the two older
    // stage files) and for unknown names.
    engine::Array* forFile(const std::string& file) const;
    // Every array, in declaration order.
    std::vector<engine::Array*> all() const;
    // The members holding them, in the same order.
    static const std::vector<engine::Array * TovaTables::*>& members();
};

// The process-wide store through which screens, the dispatcher and the account service share
// state. Main thread only, except `messageMailbox`, which the socket threads use under the
// socket client's queue mutex.
class TovaData {
public:
    static TovaData* getCData();

    TovaData(const TovaData&) = delete;
    TovaData& operator=(const TovaData&) = delete;

    // --- fixed vocabulary -----------------------------------------------------------------------
    static const std::vector<std::string>& notificationNames();  // the 98 names of the table
    std::string desKey;                                          // from the settings
    static const char* const
        accountActionNames[5];  // login, fastlogin, reg, channelreg, createPayOrder

    // --- selections and current values ----------------------------------------------------------
    char conversationOverName[52] = {};
    std::string accountServerUrl;
    std::string language;
    PlayerInfo* playerInfo = nullptr;
    StoreList* storeList = nullptr;
    GameServer curServer;
    std::string payOrderId;
    // The last order whose payment was reported to the game server: a platform that reports one
    // payment twice gets one report out.
    std::string reportedPayOrderId;
    char regUsername[100] = {};
    char regPassword[100] = {};
    int32_t channelId = 1;
    int32_t playerId = 0;
    int32_t curJieId = 0;
    int32_t curZhangId = 1;
    int32_t curXiaoguanId = 0;
    int32_t fbMode = 0;
    FbInfo curFbInfo;
    int32_t maxZhangId = 1;
    int32_t battleWin = 0;
    int32_t qMaincardSeq = -1;
    int32_t jMaincardSeq = -1;
    int32_t jFukaSeq = -1;
    int32_t sucaiSeqs[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t updatePackageSize = 0;
    int32_t drawMultiMode = 0;
    int32_t drawKind = 0;
    std::string loginTime;
    std::string loginSkey;
    int32_t loginDays = 0;
    int32_t loginPrizeTaken = 0;
    std::string gonggaoContent;
    int32_t maxActionPoints = 50;
    int32_t actionPointPeriod = 60;
    bool channelLoggedIn = false;
    TovaTables tables;
    engine::Array* conversationList = nullptr;
    std::vector<PrgPara> prgParas;
    std::vector<CardInfo> drawnCards;
    std::vector<GameServer> serverList;
    DiamondOrder diamondOrder;
    MessageMailbox* messageMailbox = nullptr;  // command id -> newest undelivered Message
    float musicVolume = 0.3f;
    float effectsVolume = 0.3f;
    bool musicOn = false;
    bool isXinshou = false;
    char resourceDir[300] = {};

    // --- player-state queries -------------------------------------------------------------------
    // The last bag card with this seq, or a default record (id and seq -1).
    CardInfo getOneCardBySeq(int32_t seq) const;
    // The five deck slots as bag cards; a default record for an empty slot or a missing card.
    std::array<CardInfo, 5> getKazuFromCardBag() const;
    bool isInKazuBySeq(int32_t seq) const;
    int32_t getOneMaterialNumById(int32_t id) const;
    // Recomputes baseInfo's deckAttack and deckHp from the five deck cards.
    void computeDeckTotals();
    // The attack and hp of the five deck cards, summed.
    void sumDeck(int32_t& attack, int32_t& hp) const;

    // --- player-state changes and rules ---------------------------------------------------------
    // An evolution's materials (material id -> count) leave the material counts, and the local
    // material file is rewritten.
    void spendMaterials(const std::map<int32_t, int32_t>& spent);
    // The bag cards whose seq is one of the ten material slots leave the bag (an enhancement fed
    // them to its main card), and the local card file is rewritten.
    void removeSucaiCards();
    // Turns the chapter map one chapter forward (or back) within 1 ... maxZhangId; false, with
    // curZhangId unchanged, at either end.
    bool turnChapter(bool forward);
    // What the status bar's action-point timer shows after one second of the action-point clock.
    struct ActionPointTimer {
        bool shown = false;
        int32_t seconds = -1;  // the seconds to show; -1 leaves the text as it is
    };
    // One second of the action-point clock: when the next point is due it is added, and the
    // clock restarts from actionPointPeriod, or stops (resume -1) at maxActionPoints; then a
    // running clock counts down one second. Nothing without a character record.
    ActionPointTimer tickActionPoints();

    void resetSelectedFukaSeq();
    void resetSelectedMaincardSeq();
    void resetSelectedSucaiSeq();
    void resetAllSelectedSeq();
    // After a log-out: the player's state, the shop's lists, the selections and the sign-in and
    // order figures go back to those of a fresh launch, so the next player starts from nothing.
    void forgetPlayer();

    // Speaker name of a conversation sign ("%m" is the player); null when no row matches.
    const char* getNameBySign(const std::string& sign) const;
    // Colours the widget and its direct children (a helper of the screens, defined with the screen
    // framework in ui/WidgetColor.cpp).
    static void changeWidgetColor(engine::Node* widget, uint8_t red, uint8_t green, uint8_t blue);

    // --- music ----------------------------------------------------------------------------------
    void playMusicBg();
    void playMusicChouka();
    void playMusicFightBoss();
    void playMUsicFightXiaoguan();
    void setBgMusicOn(bool on);
    void setBgMusicVol(float volume);
    void saveMusicSettings();

    // --- configuration-table lookups (TovaTables.cpp) ------------------------------------------
    // Record look-ups take the last row of the id, skill look-ups the first row of the type; both
    // find it through an index of the table, not by walking it.
    // The card table's row of that id (the last one); null when there is none.
    const engine::Ref* cardRow(int32_t id) const;
    CardInfo addCardAnotherPropertiesById(int32_t id) const;
    PropInfo addPropAnotherPropertiesById(int32_t id) const;
    EquipInfo addEquipAnotherPropertiesById(int32_t id) const;
    LibaoInfo addLibaoAnotherPropertiesById(int32_t id) const;
    MaterialInfo addMaterialAnotherPropertiesById(int32_t id) const;
    MonsterInfo getOneMonsterInfoById(int32_t id) const;

    std::string getTextById(int32_t id) const;
    std::string getTextByIdWithIntValue(int32_t id, int32_t value) const;
    std::string getTextByIdWithStrValue(int32_t id, const std::string& value) const;
    std::string getCountryNameByCountryId(int32_t country) const;
    std::string getGroupNameByGroupId(int32_t group) const;

    SkillCountryInfo getOneInfoFromSkillCountryArrayByType(int32_t type) const;
    SkillSexInfo getOneInfoFromSkillSexArrayByType(int32_t type) const;
    SkillStarInfo getOneInfoFromSkillStarArrayByType(int32_t type) const;
    SkillGroupInfo getOneInfoFromSkillGroupArrayByType(int32_t type) const;
    SkillPosInfo getOneInfoFromSkillPosArrayByType(int32_t type) const;
    SkillSpcBosInfo getOneInfoFromSkillSpcBosArrayByType(int32_t type) const;
    SkillSpcGuanInfo getOneInfoFromSkillSpcGuanArrayByType(int32_t type) const;
    SkillSpcCardInfo getOneInfoFromSkillSpcCardArrayByType(int32_t type) const;
    SkillHpInfo getOneInfoFromSkillHpArrayByType(int32_t type) const;
    SkillLevelInfo getOneInfoFromSkillLevelArrayByType(int32_t type) const;
    std::string getSkillNameBySkillId(int32_t skillId) const;
    std::string getSkillDescBySkillId(int32_t skillId) const;
    std::vector<std::string> getSkillImgNameBySkillId(int32_t skillId) const;
    std::vector<float> getSkillRatioBySkillId(int32_t skillId) const;

    // Stage rows; mode 0 reads the normal table, any other mode the hard one. The returned arrays
    // are autoreleased and share the table's row objects.
    engine::Array* getFbZhangInfoById(int32_t zhang, int32_t mode) const;
    engine::Array* getFbZhangJieInfoById(int32_t zhang, int32_t mode) const;
    engine::Array* getFbJieInfoById(int32_t zhang, int32_t jie, int32_t mode) const;
    FbInfo getFbGuanInfoById(int32_t zhang, int32_t jie, int32_t xiaoguan, int32_t mode) const;
    int32_t getMaxZhangId() const;

    engine::Array* getConversationInfoById(int32_t zhang, int32_t jie, int32_t guan,
                                           int32_t timing) const;
    engine::Array* getXinshouyindaoDuihuaByIndex(int32_t index) const;

    // --- the player's local files (PlayerFiles.cpp) ---------------------------------------------
    void createCardXMLFile(const std::vector<CardInfo>& cards);
    void createPropXMLFile(const std::vector<PropInfo>& props);
    void createMaterialXMLFile(const std::vector<MaterialInfo>& materials);
    // Loads the XML file, removes the first element named `name` (the root first, then depth
    // first) and saves the file back; non-zero only when the root itself was removed and saved.
    static int DelNode(const std::string& path, const std::string& name);
    // Depth-first search at and below `element`; true with `out` set when found.
    static bool GetNodePointerByName(tinyxml2::XMLElement* element, const std::string& name,
                                     tinyxml2::XMLElement*& out);

private:
    friend class TovaDataTestAccess;  // tests build fresh stores to check construction
    TovaData();
    ~TovaData();  // never called by the game: the store lives until the process ends
    static TovaData* instance_;
};

}  // namespace tova
