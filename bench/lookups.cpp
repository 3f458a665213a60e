// A card look-up (the card table's record of an id, the last row of it) in a table of 8,000
// rows next to the same look-up in a table of 130, the size of the sample content's. Prints the
// time ratio (goal: at most 2, the look-up being found through an index, not a walk).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "base/Dictionary.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "support/RatioReporter.h"

namespace {

// The card table with `rows` rows of the shipped fields; every tenth id appears twice.
void fillCardTable(size_t rows) {
    engine::Array* table = tova::TovaData::getCData()->tables.card;
    table->removeAllObjects();
    for (size_t i = 0; i < rows; ++i) {
        const std::string id = std::to_string(1000 + (i % 10 == 9 ? i - 1 : i));
        auto* row = new engine::Dictionary();
        auto field = [row](const char* tag, const std::string& text) {
            auto* value = new engine::String(text);
            row->setObject(value, tag);
            value->release();
        };
        field("id", id);
        field("name", "名字" + id);
        field("card_desc", "在那遥远的地方，有一位好姑娘。第" + id + "段说明。");
        field("star", std::to_string(1 + i % 5));
        field("group", std::to_string(i % 7));
        field("skill", std::to_string(800101 + i % 9));
        field("sex", std::to_string(i % 2));
        field("country", std::to_string(1 + i % 9));
        field("class", std::to_string(i % 4));
        table->addObject(row);
        row->release();
    }
}

void BM_CardLookup(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    fillCardTable(rows);
    // Ids spread over the whole table, in an order the cache cannot guess.
    std::vector<int32_t> ids(4096);
    std::mt19937 rng(20261224);
    for (int32_t& id : ids) id = static_cast<int32_t>(1000 + rng() % rows);
    const tova::TovaData* data = tova::TovaData::getCData();
    size_t next = 0;
    for (auto _ : state) {
        const tova::CardInfo card = data->addCardAnotherPropertiesById(ids[next]);
        benchmark::DoNotOptimize(card.star);
        next = (next + 1) % ids.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_CardLookup)->Arg(130)->Arg(8000);

int main(int argc, char** argv) {
    // The store writes its settings into the build's writable folder, not the working directory.
    tova::Settings::get().applyToEngine();
    return tova::bench::runRatios(argc, argv,
                                  {{"card look-up, 8,000 rows / 130 rows time",
                                    "BM_CardLookup/8000", "BM_CardLookup/130", "", "(goal <= 2)"}});
}
