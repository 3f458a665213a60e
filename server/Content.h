#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

struct CardRow {
    int64_t id = 0;
    std::string name;
    int64_t star = 0, group = 0, sex = 0, cls = 0;
    int64_t baseAttack = 0, baseHp = 0, growAttack = 0, growHp = 0, maxLv = 1, pexp = 0;
    int64_t drawWeight = 0, starterSlot = 0;
};

struct StageRow {
    int64_t zhang = 0, jie = 0, guan = 0;
    std::vector<int64_t> rewardCards, rewardProps, rewardMaterials;
    int64_t moneyMin = 0, moneyMax = 0, bction = 0, playerExp = 0, friendcoin = 0;
};

struct EvolutionRow {
    std::vector<std::pair<int64_t, int64_t>> materials;  // (material id, count)
    int64_t money = 0;
};

struct DrawOffer {
    int64_t cost = 0, cards = 0, minStar = 0, maxStar = 0;
};

struct GiftPack {
    int64_t id = 0, gold = 0, diamond = 0, price = 0;
    std::vector<std::pair<int64_t, int64_t>> cards, props, materials, equips;
};

struct DiamondPackage {
    int64_t id = 0, num = 0, price = 0;
    std::string pri, hpri, desc, disc;
};

// The content tables the server's rules read, from the same plain XML the client's pack is built
// from. Loading checks every number the rules depend on; a table that fails stops the server.
class Content {
public:
    bool load(const std::string& dir, std::string& error);

    const CardRow* card(int64_t id) const;
    // 0 = normal ("diff" 1), 1 = hard ("diff" 2).
    const StageRow* stage(int mode, int64_t zhang, int64_t jie, int64_t guan) const;
    // The stage after the given one in table order, or (zhang + 1, 1, 1) past the last one.
    void nextStage(int mode, int64_t& zhang, int64_t& jie, int64_t& guan) const;
    const EvolutionRow* evolution(int64_t star) const;
    const DrawOffer* drawOffer(int64_t type, bool multi) const;
    // Experience from `lv` to `lv` + 1 and the gold an enhancement costs per material at `lv`.
    int64_t levelExp(int64_t lv) const;
    int64_t enhanceCost(int64_t lv) const;
    // Player experience from `lv` to `lv` + 1; the last row of the curve is the level cap.
    int64_t playerLevelExp(int64_t lv) const;
    int64_t maxPlayerLevel() const {
        return playerLevels_.empty() ? 1 : playerLevels_.rbegin()->first;
    }
    const GiftPack* giftPack(int64_t id) const;

    const std::vector<CardRow>& cards() const { return cards_; }
    const std::vector<int64_t>& starterDeck() const { return starter_; }  // slot 1 first
    const std::vector<std::pair<int64_t, int64_t>>& loginPrizes() const { return loginPrizes_; }
    const std::map<int64_t, int64_t>& propPrices() const { return propPrices_; }
    const std::map<int64_t, int64_t>& equipPrices() const { return equipPrices_; }
    const std::vector<GiftPack>& giftPacks() const { return giftPacks_; }
    const std::vector<DiamondPackage>& diamondPackages() const { return diamonds_; }
    bool hasMaterial(int64_t id) const { return materials_.count(id) > 0; }
    bool hasProp(int64_t id) const { return propPrices_.count(id) > 0; }
    bool hasEquip(int64_t id) const { return equipPrices_.count(id) > 0; }

private:
    std::vector<CardRow> cards_;
    std::map<int64_t, size_t> cardIndex_;
    std::vector<StageRow> stages_[2];
    std::map<int64_t, EvolutionRow> evolutions_;
    std::map<std::pair<int64_t, int64_t>, DrawOffer> draws_;
    std::map<int64_t, std::pair<int64_t, int64_t>> levels_;  // lv -> (nexp, money)
    std::map<int64_t, int64_t> playerLevels_;                // lv -> nexp
    std::vector<int64_t> starter_;
    std::vector<std::pair<int64_t, int64_t>> loginPrizes_;  // (prize_type, prize_num) by day
    std::map<int64_t, int64_t> propPrices_, equipPrices_;
    std::map<int64_t, std::string> materials_;
    std::vector<GiftPack> giftPacks_;
    std::vector<DiamondPackage> diamonds_;
};

}  // namespace devserver
