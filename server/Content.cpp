/*
 * Reads the game's XML tables into memory once and then answers lookups from them. Content::load
 * goes through the files in a fixed order, since later tables name ids of earlier ones: stages
 * need monsters, materials, props and cards, and gift packs need equipment too. Each row is read
 * through a Fields object, and all of these share the caller's error string, where the first fault
 * found stays and ends the load. The lookups return pointers into the loaded containers, or null
 * or 0 for an unknown key. They are meant for use after load has returned true, as a failed load
 * leaves the tables partly filled.
 */
#include "Content.h"

#include <tinyxml2.h>

#include <algorithm>
#include <set>

#include "Util.h"

namespace devserver {

namespace {

using Row = std::map<std::string, std::string>;

// Takes every child element of the root as a row and every child of that as a field, keyed by
// element name; the row's own element name and any attributes are ignored. An empty element
// becomes "", which keeps it distinct from a missing one. Rows are appended, so the caller clears
// the vector first.
bool readTable(const std::string& dir, const std::string& file, std::vector<Row>& rows,
               std::string& error) {
    tinyxml2::XMLDocument doc;
    std::string path = dir + "/" + file;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        error = path + ": " + (doc.ErrorStr() ? doc.ErrorStr() : "cannot be read");
        return false;
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) {
        error = path + ": no root element";
        return false;
    }
    for (const tinyxml2::XMLElement* r = root->FirstChildElement(); r;
         r = r->NextSiblingElement()) {
        Row row;
        for (const tinyxml2::XMLElement* f = r->FirstChildElement(); f;
             f = f->NextSiblingElement()) {
            row[f->Name()] = f->GetText() ? f->GetText() : "";
        }
        rows.push_back(std::move(row));
    }
    return true;
}

// Reads the fields of one row, remembering the first field that is missing or malformed.
class Fields {
public:
    // Holds references to the row and to the error string, so it must not outlive either; the next
    // table read clears the rows. `where` is copied because callers pass a temporary.
    Fields(const Row& row, const std::string& where, std::string& error)
        : row_(row), where_(where), error_(error) {}

    // A missing field, an unreadable one and a list of several numbers are all refused. The 0
    // returned then is only a placeholder: callers read a whole row and test ok() before they rely
    // on any value.
    int64_t num(const char* key) {
        std::vector<int64_t> v;
        auto it = row_.find(key);
        if (it == row_.end() || !parseIntList(it->second, v) || v.size() != 1) {
            bad(key);
            return 0;
        }
        return v[0];
    }
    // A comma list where "0" stands for none.
    std::vector<int64_t> list(const char* key) {
        // An empty list is a fault, so a table has to write "0" to say none. Only a lone 0 is
        // dropped; in "0,5" both numbers stay.
        std::vector<int64_t> v;
        auto it = row_.find(key);
        if (it == row_.end() || !parseIntList(it->second, v) || v.empty()) {
            bad(key);
            return {};
        }
        if (v.size() == 1 && v[0] == 0) v.clear();
        return v;
    }
    // Only a missing field is a fault here; an empty text is accepted.
    std::string text(const char* key) {
        auto it = row_.find(key);
        if (it == row_.end()) {
            bad(key);
            return "";
        }
        return it->second;
    }
    // Looks at the shared string and not at this row alone, so an error text left over from
    // earlier would make each row fail.
    bool ok() const { return error_.empty(); }
    // Only the first fault is kept, as in "xml/card_dt.xml row 3: field star is missing or
    // malformed". Range and reference checks use it too, and may go on reporting without hiding
    // the first cause.
    void bad(const std::string& what) {
        if (error_.empty()) error_ = where_ + ": field " + what + " is missing or malformed";
    }

private:
    const Row& row_;
    std::string where_;
    std::string& error_;
};

// Joins two lists by position: ids "101,102" with numbers "2,1" give (101,2) and (102,1). "0" in
// both fields gives no pairs, while an id with the number "0" is a fault, because the number list
// becomes empty and the lengths differ.
std::vector<std::pair<int64_t, int64_t>> pairs(Fields& f, const char* ids, const char* nums) {
    std::vector<int64_t> a = f.list(ids), b = f.list(nums);
    std::vector<std::pair<int64_t, int64_t>> out;
    if (a.size() != b.size()) {
        f.bad(std::string(ids) + "/" + nums);
        return out;
    }
    for (size_t i = 0; i < a.size(); ++i) out.emplace_back(a[i], b[i]);
    return out;
}

}  // namespace

// `error` must be empty on entry, since Fields takes any text in it as a failure. The tables are
// appended to without being cleared, so an object is to be loaded once.
bool Content::load(const std::string& dir, std::string& error) {
    std::vector<Row> rows;
    auto table = [&](const char* file) {
        rows.clear();
        return readTable(dir, file, rows, error);
    };
    // Rows are counted from 1 in messages, in the order in which they stand in the file.
    auto where = [](const char* file, size_t i) {
        return std::string(file) + " row " + std::to_string(i + 1);
    };

    const char* file = "xml/card_dt.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        CardRow c;
        c.id = f.num("id");
        c.name = f.text("name");
        c.star = f.num("star");
        c.group = f.num("group");
        c.sex = f.num("sex");
        c.cls = f.num("class");
        c.baseAttack = f.num("base_attack");
        c.baseHp = f.num("base_hp");
        c.growAttack = f.num("grow_attack");
        c.growHp = f.num("grow_hp");
        c.maxLv = f.num("max_lv");
        c.pexp = f.num("pexp");
        c.drawWeight = f.num("draw_weight");
        c.starterSlot = f.num("starter_slot");
        if (!f.ok()) return false;
        if (c.maxLv < 1 || c.drawWeight < 0) {
            f.bad("max_lv/draw_weight");
            return false;
        }
        // The index holds a position and not a pointer, because cards_ may move its elements as it
        // grows. The position is taken before the push, when the size equals the index of the new
        // card.
        cardIndex_[c.id] = cards_.size();
        cards_.push_back(c);
    }
    // Slots 1 to 5 map to positions 0 to 4, and -1 marks an empty slot. Any other starter_slot
    // value leaves the card out of the deck. One filled slot is enough to pass the check below.
    starter_.assign(5, -1);
    for (const CardRow& c : cards_) {
        if (c.starterSlot >= 1 && c.starterSlot <= 5) starter_[c.starterSlot - 1] = c.id;
    }
    if (std::count(starter_.begin(), starter_.end(), -1) == 5) {
        error = std::string(file) + ": no card has a starter_slot, a new character needs a deck";
        return false;
    }

    file = "xml/card_level.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        int64_t lv = f.num("lv"), nexp = f.num("nexp"), money = f.num("money");
        if (!f.ok()) return false;
        if (nexp <= 0) {
            f.bad("nexp");
            return false;
        }
        levels_[lv] = {nexp, money};
    }
    // Every level a card can reach needs its row, or levelExp and enhanceCost would answer 0 for a
    // level that is in use.
    for (const CardRow& c : cards_) {
        for (int64_t lv = 1; lv <= c.maxLv; ++lv) {
            if (!levels_.count(lv)) {
                error = std::string(file) + ": no row for level " + std::to_string(lv);
                return false;
            }
        }
    }

    file = "xml/player_level.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        int64_t lv = f.num("lv"), nexp = f.num("nexp");
        if (!f.ok()) return false;
        // Row 3 must be level 3, and so on, which rules out gaps and duplicates. nexp must be
        // positive so that the 0 from playerLevelExp can only mean that there is no such level.
        if (lv != static_cast<int64_t>(i) + 1 || nexp <= 0) {
            f.bad("lv/nexp (levels 1, 2, 3 ... in order)");
            return false;
        }
        playerLevels_[lv] = nexp;
    }
    if (playerLevels_.empty()) {
        error = std::string(file) + ": no levels";
        return false;
    }

    // Needed only to check the monsters named by the stages, so the set is dropped when load
    // returns.
    std::set<int64_t> monsters;
    file = "xml/monster_dt.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        monsters.insert(f.num("id"));
        if (!f.ok()) return false;
    }

    file = "xml/material_dt.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        int64_t id = f.num("id");
        materials_[id] = f.text("name");
        if (!f.ok()) return false;
    }

    file = "xml/items_dt.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        int64_t id = f.num("kit_id");
        propPrices_[id] = f.num("kit_diamonds");
        if (!f.ok()) return false;
    }

    file = "xml/equip_dt.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        int64_t id = f.num("id");
        equipPrices_[id] = f.num("price");
        if (!f.ok()) return false;
    }

    // The position in this array is the `mode` that stage and nextStage take: 0 for the first
    // file, 1 for the second.
    const char* stageFiles[2] = {"xml/ptfbnew.xml", "xml/hdfbnew.xml"};
    for (int mode = 0; mode < 2; ++mode) {
        file = stageFiles[mode];
        if (!table(file)) return false;
        for (size_t i = 0; i < rows.size(); ++i) {
            Fields f(rows[i], where(file, i), error);
            StageRow s;
            s.zhang = f.num("zhang_id");
            s.jie = f.num("jie_id");
            s.guan = f.num("xiaoguan_id");
            std::vector<int64_t> stageMonsters = f.list("monster");
            s.rewardCards = f.list("reward_pool");
            s.rewardProps = f.list("reward_pool_item");
            s.rewardMaterials = f.list("reward_pool_material");
            s.moneyMin = f.num("money_min");
            s.moneyMax = f.num("money_max");
            s.bction = f.num("bction");
            s.playerExp = f.num("player_exp");
            s.friendcoin = f.num("friendcoin");
            if (!f.ok()) return false;
            // These checks only record a fault; the ok() after them ends the load. Cards, props
            // and materials must be loaded by now, as the lookups search the tables filled above.
            if (s.moneyMin < 0 || s.moneyMax < s.moneyMin || s.bction < 0) f.bad("money/bction");
            for (int64_t id : stageMonsters) {
                if (!monsters.count(id)) f.bad("monster " + std::to_string(id));
            }
            for (int64_t id : s.rewardCards) {
                if (!card(id)) f.bad("reward_pool card " + std::to_string(id));
            }
            for (int64_t id : s.rewardProps) {
                if (!hasProp(id)) f.bad("reward_pool_item " + std::to_string(id));
            }
            for (int64_t id : s.rewardMaterials) {
                if (!hasMaterial(id)) f.bad("reward_pool_material " + std::to_string(id));
            }
            if (!f.ok()) return false;
            stages_[mode].push_back(s);
        }
        // nextStage depends on this order: it takes the first greater stage it meets and treats
        // the last element as the highest.
        std::stable_sort(
            stages_[mode].begin(), stages_[mode].end(), [](const StageRow& a, const StageRow& b) {
                return std::tie(a.zhang, a.jie, a.guan) < std::tie(b.zhang, b.jie, b.guan);
            });
        // nextStage calls back() on this list, so it must not be empty.
        if (stages_[mode].empty()) {
            error = std::string(file) + ": no stages";
            return false;
        }
    }

    file = "xml/jinjiegongshi.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        EvolutionRow e;
        int64_t star = f.num("id");
        // The columns are numbered material1id, material2id and so on, and the first number
        // missing from the row ends the loop. An id of 0 marks an unused column, which is skipped
        // while later ones are still read; its num column has to be present all the same.
        for (int k = 1; rows[i].count("material" + std::to_string(k) + "id"); ++k) {
            std::string idKey = "material" + std::to_string(k) + "id";
            std::string numKey = "material" + std::to_string(k) + "num";
            int64_t id = f.num(idKey.c_str()), n = f.num(numKey.c_str());
            if (id == 0) continue;
            if (!hasMaterial(id) || n <= 0) f.bad(idKey);
            e.materials.emplace_back(id, n);
        }
        e.money = f.num("money");
        if (!f.ok()) return false;
        evolutions_[star] = e;
    }

    file = "xml/chouka.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        int64_t type = f.num("type"), multi = f.num("multi");
        DrawOffer d;
        d.cost = f.num("cost");
        d.cards = f.num("cards");
        d.minStar = f.num("min_star");
        d.maxStar = f.num("max_star");
        if (!f.ok()) return false;
        // The client's answers carry exactly one card ("true") or six ("t0".."t5").
        if (d.cost < 0 || d.cards != (multi ? 6 : 1)) {
            f.bad("cost/cards");
            return false;
        }
        // An offer must have at least one card with a positive weight inside its star range, or a
        // draw would have nothing to choose from.
        bool any = false;
        for (const CardRow& c : cards_) {
            any = any || (c.drawWeight > 0 && c.star >= d.minStar && c.star <= d.maxStar);
        }
        if (!any) {
            f.bad("min_star/max_star (no card can be drawn)");
            return false;
        }
        // multi is reduced to 0 or 1, the same form that drawOffer searches for.
        draws_[{type, multi ? 1 : 0}] = d;
    }

    file = "xml/loginprize.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        int64_t type = f.num("prize_type"), n = f.num("prize_num");
        if (!f.ok()) return false;
        loginPrizes_.emplace_back(type, n);
    }
    // Accounts::loggedIn takes the streak modulo the number of prizes, so an empty list would
    // divide by zero.
    if (loginPrizes_.empty()) {
        error = std::string(file) + ": no prizes";
        return false;
    }

    file = "xml/libao_dt.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        GiftPack g;
        g.id = f.num("id");
        g.cards = pairs(f, "card", "card_num");
        g.props = pairs(f, "prop", "prop_num");
        g.materials = pairs(f, "material", "material_num");
        g.equips = pairs(f, "equip", "equip_num");
        g.gold = f.num("gold");
        g.diamond = f.num("diamond");
        g.price = f.num("price");
        // Each id in the pack must exist in its own table. The four loops record what they find,
        // and the single ok() below decides.
        for (auto& c : g.cards) {
            if (!card(c.first)) f.bad("card " + std::to_string(c.first));
        }
        for (auto& p : g.props) {
            if (!hasProp(p.first)) f.bad("prop " + std::to_string(p.first));
        }
        for (auto& m : g.materials) {
            if (!hasMaterial(m.first)) f.bad("material " + std::to_string(m.first));
        }
        for (auto& e : g.equips) {
            if (!hasEquip(e.first)) f.bad("equip " + std::to_string(e.first));
        }
        if (!f.ok()) return false;
        giftPacks_.push_back(g);
    }

    file = "xml/diamond_dt.xml";
    if (!table(file)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        Fields f(rows[i], where(file, i), error);
        DiamondPackage d;
        d.id = f.num("id");
        d.num = f.num("num");
        d.pri = f.text("pri");
        d.hpri = f.text("hpri");
        d.desc = f.text("desc");
        d.disc = f.text("disc");
        if (!f.ok()) return false;
        // The client orders a package at the price written from byte 24 of its description.
        for (size_t k = 24; k < d.desc.size() && d.desc[k] >= '0' && d.desc[k] <= '9'; ++k) {
            // Builds the number digit by digit: from 0, "30" gives 3 and then 3 * 10 + 0 = 30. The
            // first character that is not a digit ends it, and a description of 24 bytes or fewer
            // adds nothing.
            d.price = d.price * 10 + (d.desc[k] - '0');
            // Stops a long run of digits before the price can overflow.
            if (d.price > 1000000) break;
        }
        if (d.id != static_cast<int64_t>(i) + 1 || d.num <= 0) {
            f.bad("id/num (packages are numbered 1, 2, 3 ... in order)");
            return false;
        }
        diamonds_.push_back(d);
    }
    return true;
}

// Null for an unknown id. The pointer leads into cards_ and stays good as long as that vector does
// not grow, which is the case once load is done.
const CardRow* Content::card(int64_t id) const {
    auto it = cardIndex_.find(id);
    return it == cardIndex_.end() ? nullptr : &cards_[it->second];
}

const StageRow* Content::stage(int mode, int64_t zhang, int64_t jie, int64_t guan) const {
    // `mode` indexes a two-element array, so any other value is answered like an unknown stage.
    if (mode < 0 || mode > 1) return nullptr;
    for (const StageRow& s : stages_[mode]) {
        if (s.zhang == zhang && s.jie == jie && s.guan == guan) return &s;
    }
    return nullptr;
}

// Replaces the three numbers with those of the next stage in sorted order; the stage passed in
// need not exist itself. With stages (1,1,1), (1,1,2) and (1,2,1), the input (1,1,2) becomes
// (1,2,1). `mode` must be 0 or 1, as it is not checked here.
void Content::nextStage(int mode, int64_t& zhang, int64_t& jie, int64_t& guan) const {
    for (const StageRow& s : stages_[mode]) {
        if (std::tie(s.zhang, s.jie, s.guan) > std::tie(zhang, jie, guan)) {
            zhang = s.zhang;
            jie = s.jie;
            guan = s.guan;
            return;
        }
    }
    // Past the last stage the result is the start of a zhang that the table does not have: after
    // (1,2,1) comes (2,1,1), for which stage() returns null. Calling again with that value gives
    // the same value.
    zhang = stages_[mode].back().zhang + 1;
    jie = 1;
    guan = 1;
}

const EvolutionRow* Content::evolution(int64_t star) const {
    auto it = evolutions_.find(star);
    return it == evolutions_.end() ? nullptr : &it->second;
}

// Null when the table has no offer for this type in the single or multi form asked for.
const DrawOffer* Content::drawOffer(int64_t type, bool multi) const {
    auto it = draws_.find({type, multi ? 1 : 0});
    return it == draws_.end() ? nullptr : &it->second;
}

// 0 can only mean an unknown level, because load refuses rows whose nexp is not positive.
int64_t Content::levelExp(int64_t lv) const {
    auto it = levels_.find(lv);
    return it == levels_.end() ? 0 : it->second.first;
}

// Unlike in levelExp, 0 may also be a real cost, since load sets no lower limit on money.
int64_t Content::enhanceCost(int64_t lv) const {
    auto it = levels_.find(lv);
    return it == levels_.end() ? 0 : it->second.second;
}

// Levels run from 1 without gaps, so for a positive level the answer 0 means it lies beyond the
// last row.
int64_t Content::playerLevelExp(int64_t lv) const {
    auto it = playerLevels_.find(lv);
    return it == playerLevels_.end() ? 0 : it->second;
}

// Searches in file order, so the first pack with the id is the one returned; null when there is
// none.
const GiftPack* Content::giftPack(int64_t id) const {
    for (const GiftPack& g : giftPacks_) {
        if (g.id == id) return &g;
    }
    return nullptr;
}

}  // namespace devserver
