// The announcement screen's table load at scale: every file of the load list enciphered, about
// 5 MB of XML in all, loaded the protected way (decipher into the temporary file, read it back,
// parse, build the rows, clear the temporary file), next to a plain tinyxml2 parse of the same
// plaintext held in memory. Prints the time ratio (goal: at most 1.3), taken in pairs of one load
// and one parse, and the same ratio for the CPU time of all threads.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/Settings.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"
#include "platform/FileUtils.h"
#include "support/RatioReporter.h"

namespace {

constexpr size_t kTotalBytes = 5u << 20;

// The fields each file's rows carry (the shipped tables' field names).
const std::map<std::string, std::vector<std::string>>& fieldsByFile() {
    static const std::vector<std::string> stage = {
        "zhang_id",    "jie_id",           "xiaoguan_id",          "desc",      "zhang_img",
        "jie_img",     "xiaoguan_pos_x",   "xiaoguan_pos_y",       "is_boss",   "monster",
        "reward_pool", "reward_pool_item", "reward_pool_material", "money_min", "money_max"};
    static const std::vector<std::string> skill = {"type",
                                                   "name",
                                                   "desc",
                                                   "skill_img",
                                                   "skill_name_img",
                                                   "skill_ratio_main",
                                                   "skill_ratio_second"};
    auto withSkill = [](std::vector<std::string> own) {
        own.insert(own.begin(), skill.begin(), skill.end());
        return own;
    };
    static const std::map<std::string, std::vector<std::string>> fields = {
        {"xml/ptfb.xml", stage},
        {"xml/hdfb.xml", stage},
        {"xml/ptfbnew.xml", stage},
        {"xml/hdfbnew.xml", stage},
        {"xml/loginprize.xml", {"id", "prize_type", "prize_id"}},
        {"xml/card_dt.xml",
         {"id", "name", "card_desc", "star", "group", "skill", "sex", "country", "class"}},
        {"xml/material_dt.xml", {"id", "name"}},
        {"xml/jinjiegongshi.xml",
         {"id", "material1id", "material1num", "material2id", "material2num", "material3id",
          "material3num"}},
        {"xml/monster_dt.xml",
         {"id", "name", "desc", "image", "skill", "base_attack", "base_hp", "lv", "group"}},
        {"xml/equip_dt.xml",
         {"id", "name", "desc", "image", "effect_type", "effect_percent", "group"}},
        {"xml/libao_dt.xml",
         {"id", "name", "desc", "image", "card", "card_num", "prop", "prop_num", "material",
          "material_num", "equip", "equip_num", "gold", "diamond", "price"}},
        {"xml/items_dt.xml",
         {"kit_id", "kit_name", "kit_desc", "kit_image", "kit_diamonds", "kit_effect", "kit_type",
          "kit_keepseconds"}},
        {"xml/duihua.xml", {"zhang", "jie", "guan", "timing", "pos", "image", "name", "content"}},
        {"xml/xingming.xml", {"sign", "name"}},
        {"xml/skill_country.xml", withSkill({"is_need", "need", "qin", "chu", "qi", "yan", "zhao",
                                             "wei", "han", "zhongbu", "bashu"})},
        {"xml/skill_group.xml",
         withSkill({"is_need", "need", "ru", "mo", "dao", "fa", "zongheng", "yinyang", "wu"})},
        {"xml/skill_sex.xml", withSkill({"is_need", "need", "male", "female"})},
        {"xml/skill_spc_card.xml", withSkill({"need", "card1", "card2", "card3", "card4"})},
        {"xml/skill_star.xml", withSkill({"is_need", "left", "need", "star"})},
        {"xml/skill_pos.xml", withSkill({"need_pos"})},
        {"xml/skill_level.xml", withSkill({"need_level"})},
        {"xml/skill_hp.xml", withSkill({"need_hp", "is_need"})},
        {"xml/skill_spc_bos.xml", withSkill({"attribute", "need_attribute"})},
    };
    return fields;
}

// A plausible value: prose for the text fields, comma lists for the id lists, numbers otherwise.
std::string valueFor(const std::string& field, size_t row) {
    if (field == "desc" || field == "card_desc" || field == "content" || field == "kit_desc")
        return "在那遥远的地方，有一位好姑娘。第" + std::to_string(row) + "段说明 &amp; 提示。";
    if (field.find("name") != std::string::npos || field == "sign")
        return "名字" + std::to_string(row);
    if (field.find("img") != std::string::npos || field.find("image") != std::string::npos)
        return "img_" + std::to_string(row % 97) + ".png";
    if (field == "monster" || field.rfind("reward_pool", 0) == 0 || field == "card")
        return std::to_string(2000 + row % 50) + "," + std::to_string(2001 + row % 50) + "," +
               std::to_string(2002 + row % 50);
    if (field.find("ratio") != std::string::npos) return "1." + std::to_string(row % 10);
    return std::to_string(row % 1000);
}

// The tables as the shipped files lay them out, each file's share of the total in proportion to
// the width of its rows (about the same number of rows per file).
std::vector<std::pair<std::string, std::string>> plainTables() {
    const std::vector<std::string>& files = tova::tableLoadList();
    std::vector<std::pair<std::string, std::string>> tables;
    for (const std::string& file : files) {
        const std::vector<std::string>& fields = fieldsByFile().at(file);
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
        for (size_t row = 0; xml.size() < kTotalBytes / files.size(); ++row) {
            xml += "  <row>\n";
            for (const std::string& field : fields)
                xml += "    <" + field + ">" + valueFor(field, row) + "</" + field + ">\n";
            xml += "  </row>\n";
        }
        xml += "</root>\n";
        tables.emplace_back(file, std::move(xml));
    }
    return tables;
}

struct Fixture {
    std::string dir;
    std::vector<std::pair<std::string, std::string>> plain;
    size_t bytes = 0;
};

// Enciphered copies in a scratch folder, with the temporary file the load goes through.
const Fixture& fixture() {
    static const Fixture f = [] {
        Fixture made;
        char pattern[] = "/tmp/tova-bench-tables-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) std::abort();
        made.dir = std::string(dir) + "/";
        setenv("TOVA_WRITABLE_PATH", (made.dir + "writable/").c_str(), 1);
        tova::Settings::reload().applyToEngine();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setSearchPaths({made.dir});
        tova::TovaData* data = tova::TovaData::getCData();
        made.plain = plainTables();
        for (const auto& [file, xml] : made.plain) {
            const engine::Data cipher = tova::TovaDes::sharedDesHelper()->DES_Encrypt_ByChar(
                reinterpret_cast<const unsigned char*>(xml.data()), data->desKey, xml.size());
            files->writeFile(made.dir + file, cipher.getBytes(), cipher.getSize());
            made.bytes += xml.size();
        }
        files->writeFile(made.dir + "ash/temp.xml", "", 0);
        return made;
    }();
    return f;
}

// One protected load of every table; the rows loaded.
size_t loadAll(benchmark::State& state) {
    size_t rows = 0;
    for (const tova::TableLoadResult& result : tova::loadAllTables()) {
        if (!result.loaded) state.SkipWithError(("not loaded: " + result.file).c_str());
        rows += result.rows;
    }
    return rows;
}

// The anchor: a plain parse of each file's plaintext, from memory.
void parsePlain(const Fixture& f) {
    for (const auto& entry : f.plain) {
        tinyxml2::XMLDocument doc;
        doc.Parse(entry.second.data(), entry.second.size());
        benchmark::DoNotOptimize(doc.RootElement());
    }
}

void BM_ProtectedTableLoad(benchmark::State& state) {
    const Fixture& f = fixture();
    size_t rows = 0;
    for (auto _ : state) rows = loadAll(state);
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}

void BM_PlainTinyxml2Parse(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) parsePlain(f);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}

double secondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The load and the plain parse in turn within each iteration, so that the two sides of each pair
// are measured a few milliseconds apart: on a machine whose speed drifts from one second to the
// next, pairs follow the drift where whole benchmarks half a second apart do not. Counters: the
// median over the pairs of the wall-clock ratio and of the ratio of CPU time of all threads.
void BM_LoadThenParse(benchmark::State& state) {
    const Fixture& f = fixture();
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const double w0 = secondsOf(CLOCK_MONOTONIC), c0 = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
        loadAll(state);
        const double w1 = secondsOf(CLOCK_MONOTONIC), c1 = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
        parsePlain(f);
        const double w2 = secondsOf(CLOCK_MONOTONIC), c2 = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
        wall.push_back((w1 - w0) / (w2 - w1));
        cpu.push_back((c1 - c0) / (c2 - c1));
    }
    state.counters["wall_ratio"] = tova::bench::median(wall);
    state.counters["cpu_ratio"] = tova::bench::median(cpu);
}

// The deciphering alone (every file into the temporary file), the part of the load that the
// plain parse does not have, done on the second thread.
void BM_DecipherIntoTempFile(benchmark::State& state) {
    const Fixture& f = fixture();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    tova::TovaDes* des = tova::TovaDes::sharedDesHelper();
    const std::string temp = files->fullPathForFilename("ash/temp.xml");
    const std::string& key = tova::TovaData::getCData()->desKey;
    for (auto _ : state)
        for (const auto& entry : f.plain)
            if (des->DES_Decrypt(files->fullPathForFilename(entry.first), key, temp) != 1)
                state.SkipWithError(("not deciphered: " + entry.first).c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes));
}

}  // namespace

// About 50 ms an iteration: longer rounds and more of them, so that each round's figure is an
// average of several loads and the median has rounds enough to stand on. The load deciphers on a
// second thread while it parses, so it is timed by the wall clock; the pairs also give the CPU
// time of all threads, what the load costs the device.
BENCHMARK(BM_LoadThenParse)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ProtectedTableLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_PlainTinyxml2Parse)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();
BENCHMARK(BM_DecipherIntoTempFile)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

int main(int argc, char** argv) {
    // Neither side pays for the allocator handing memory back to the system and faulting it in
    // again: which of them would depends on what ran before it (a parse alone spent a third of
    // its time so), not on its own work. A long-running game keeps its heap as well.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    std::cout << "tables: " << fixture().plain.size() << " files, "
              << static_cast<double>(fixture().bytes) / (1 << 20) << " MB of XML" << std::endl;
    const int status = tova::bench::runRatios(
        argc, argv,
        {{"table load, protected load / plain tinyxml2 parse, wall clock, in pairs",
          "BM_LoadThenParse", "", "wall_ratio", "(goal <= 1.3)"},
         {"  the same pairs, CPU time of all threads", "BM_LoadThenParse", "", "cpu_ratio", ""},
         {"  the same, whole benchmarks in turn, wall clock", "BM_ProtectedTableLoad",
          "BM_PlainTinyxml2Parse", "", ""},
         {"  deciphering alone / plain parse", "BM_DecipherIntoTempFile", "BM_PlainTinyxml2Parse",
          "", ""}},
        9);
    std::error_code ignored;
    std::filesystem::remove_all(fixture().dir, ignored);
    return status;
}
