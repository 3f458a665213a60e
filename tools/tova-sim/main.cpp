// tova-sim: plays many battles of one deck against one stage with the game's own battle rules and
// prints what a designer wants to know: win rate, turns to win, damage per turn, combos fired.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "battle/BattleSim.h"
#include "data/PlayerFiles.h"
#include "data/Settings.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "platform/FileUtils.h"

namespace {

// Turns a command line into one SimConfig, hands it to the simulator and prints the resulting
// report on stdout. Options are parsed first, using small helpers that reject malformed text. Only
// then are the engine settings applied, the search path extended and the tables loaded, since the
// later steps work on loaded content. The deck comes last, from a saved bag, from the listed cards
// or from the starter deck. Bad input or a failed step ends the run through one error helper with
// exit code 2, so a report appears only after a successful simulation.
const char* const kUsage =
    "usage: tova-sim [options]\n"
    "\n"
    "Plays battles of a deck against a stage with the game's battle rules and a simple policy:\n"
    "each turn the friend card when it is ready, else the card whose attack deals the most in\n"
    "total, on the weakest living monster. Tables come from the packed resources "
    "(TOVA_RESOURCE_DIR\n"
    "or the settings file).\n"
    "\n"
    "  --card ID[:LV[:ATK:HP]]  a deck card, in slot order, up to five; '--card -' leaves a slot\n"
    "                           empty. Without ATK and HP the card's figures at level LV (default\n"
    "                           1) are base_attack + grow_attack x (LV - 1) and base_hp +\n"
    "                           grow_hp x (LV - 1) of the card table, or, for a row without them,\n"
    "                           star x (40 + 4 x (LV - 1)) and star x (200 + 20 x (LV - 1)).\n"
    "                           Without any --card: the content's starter deck at level 1.\n"
    "  --bag FILE               the deck from a player's saved card bag (xml/playercard.xml as\n"
    "                           the game writes it, enciphered): the five strongest cards, or\n"
    "  --seqs S1,S2,...         those cards of the bag, in slot order\n"
    "  --stage Z-J-G            chapter, section and stage (default 1-1-1)\n"
    "  --hard                   the hard stage of that number\n"
    "  --friend LV              a borrowed friend card of level LV\n"
    "  --guide                  play as the newbie guide does (fixed first deals, 1000 s timer,\n"
    "                           600 extra HP for the lead monster)\n"
    "  --battles N              battles to play (default 1000)\n"
    "  --max-turns N            player turns before a battle counts as unfinished (default 200)\n"
    "  --seed S                 seed of the deal clock (default: now). A deal seeds the game's\n"
    "                           generator with the clock second, as the game does; the first\n"
    "                           deal's second is a mix of S, so neighbouring seeds are unrelated\n"
    "  --deal-gap G | MIN-MAX   seconds from one deal to the next: G, or at random from MIN to\n"
    "                           MAX (default 5-15, a player's turn; deals a second or two apart\n"
    "                           are strongly correlated)\n"
    "  --help                   this text\n";

// In 64 bits on every CPU: a long of 32 (32-bit ARM) would turn an out-of-range number into
// LONG_MAX, which passes a range that ends there.
bool parseInt(const char* text, int64_t lo, int64_t hi, int32_t& value) {
    // strtoll reports where it stopped: end equal to text means no digits were found, and a
    // leftover character means trailing junk, so "12x" and "" both fail. Overflow needs no errno
    // check, because the clamped 64-bit result lies outside the 32-bit ranges used here. value is
    // written only on success, so a rejected option leaves its default intact.
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || parsed < lo || parsed > hi) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// Keeps empty pieces: n separators give n + 1 parts, so "1::2" yields "1", "" and "2", and an
// empty text yields one empty part. The result is therefore never empty, and parseInt later
// rejects the blank pieces.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Fills card from ID, ID:LV or ID:LV:ATK:HP. A lone "-" succeeds with an empty optional, which the
// caller still stores as a slot. On failure card is left untouched, since the work is done in a
// local copy.
bool parseCard(const std::string& text, std::optional<tova::SimCard>& card) {
    if (text == "-") {
        card.reset();
        return true;
    }
    const std::vector<std::string> parts = split(text, ':');
    // Three parts are refused because attack and HP come only as a pair: "12:5:300" fails, while
    // "12:5:300:900" is level 5 with 300 attack and 900 HP.
    if (parts.size() != 1 && parts.size() != 2 && parts.size() != 4) return false;
    tova::SimCard parsed;
    if (!parseInt(parts[0].c_str(), 0, 2147483647, parsed.id)) return false;
    if (parts.size() >= 2 && !parseInt(parts[1].c_str(), 1, 999, parsed.lv)) return false;
    if (parts.size() == 4) {
        int32_t atk = 0, hp = 0;
        if (!parseInt(parts[2].c_str(), 0, 100000000, atk) ||
            !parseInt(parts[3].c_str(), 1, 100000000, hp))
            return false;
        parsed.atk = atk;
        parsed.hp = hp;
    }
    card = parsed;
    return true;
}

// Returns the exit code rather than exiting, so main can write "return fail(...)". The message
// goes to stderr and stays out of a redirected report.
int fail(const std::string& message) {
    std::fprintf(stderr, "tova-sim: %s\n", message.c_str());
    return 2;
}

// A one-line bar, redrawn in place; only on a terminal, so that piped reports stay clean.
void drawProgress(int32_t done, int32_t total) {
    static int64_t shown = -1;  // redraw only when the percentage moves
    const int64_t percent = int64_t{done} * 100 / total;
    // With 1000 battles, calls 10 to 19 all give 1 percent and only the first of them draws. The
    // last call always passes, because it also has to wipe the bar.
    if (percent == shown && done != total) return;
    shown = percent;
    const int32_t width = 40;
    const int32_t filled = static_cast<int32_t>(int64_t{done} * width / total);
    std::printf("\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                std::string(static_cast<size_t>(width - filled), ' ').c_str(),
                static_cast<int>(percent));
    // The full bar takes 47 columns: 40 cells, two brackets, a space, three digits and the percent
    // sign. 48 blanks cover it, and the final carriage return lets the report start at the left
    // edge.
    if (done == total) std::printf("\r%s\r", std::string(width + 8, ' ').c_str());
    // The bar ends without a newline, so a line-buffered terminal would hold it back without this
    // flush.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    tova::SimConfig config;
    // Set before the options are read, so that --seed can replace it.
    config.seed = std::time(nullptr);
    std::vector<std::optional<tova::SimCard>> cards;
    std::string bagFile;
    std::vector<int32_t> seqs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Steps past the option's value and reports whether there was one. value was read before i
        // moved, so it stays valid afterwards, but it is null for the last argument. Each branch
        // must therefore call this first and rely on short-circuit evaluation before touching
        // value. The next word is taken whatever it looks like, even if it starts with "--".
        auto needsValue = [&]() {
            if (!value) return false;
            ++i;
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--hard") {
            config.mode = 1;
        } else if (arg == "--guide") {
            config.guide = true;
        } else if (arg == "--card") {
            std::optional<tova::SimCard> card;
            if (!needsValue() || !parseCard(value, card))
                return fail("--card wants ID[:LV[:ATK:HP]] or -");
            // This cap also keeps the later copy into config.deck within its slots. Empty "-"
            // slots count towards it.
            if (cards.size() == tova::BattleCore::kBoardSlots)
                return fail("a deck holds at most five cards");
            cards.push_back(card);
        } else if (arg == "--bag") {
            if (!needsValue()) return fail("--bag wants a file");
            bagFile = value;
        } else if (arg == "--seqs") {
            if (!needsValue()) return fail("--seqs wants a comma list of card seqs");
            for (const std::string& piece : split(value, ',')) {
                int32_t seq = 0;
                if (!parseInt(piece.c_str(), -2147483647, 2147483647, seq))
                    return fail("--seqs wants a comma list of card seqs");
                seqs.push_back(seq);
            }
        } else if (arg == "--stage") {
            // A missing value becomes an empty list, so the size test fails before parts[0] is
            // read.
            const std::vector<std::string> parts =
                needsValue() ? split(value, '-') : std::vector<std::string>{};
            if (parts.size() != 3 || !parseInt(parts[0].c_str(), 1, 9999, config.zhang) ||
                !parseInt(parts[1].c_str(), 1, 9999, config.jie) ||
                !parseInt(parts[2].c_str(), 1, 9999, config.guan))
                return fail("--stage wants Z-J-G, e.g. 1-2-3");
        } else if (arg == "--friend") {
            int32_t level = 0;
            if (!needsValue() || !parseInt(value, 0, 999, level))
                return fail("--friend wants a card level");
            config.friendLevel = level;
        } else if (arg == "--battles") {
            if (!needsValue() || !parseInt(value, 1, 10000000, config.battles))
                return fail("--battles wants a number from 1");
        } else if (arg == "--max-turns") {
            if (!needsValue() || !parseInt(value, 1, 100000, config.maxTurns))
                return fail("--max-turns wants a number from 1");
        } else if (arg == "--deal-gap") {
            const std::vector<std::string> parts =
                needsValue() ? split(value, '-') : std::vector<std::string>{};
            // The first number becomes the lower bound for the second: "5-15" passes, "15-5" fails
            // because 5 is below 15. For a single G, front and back are the same piece, so both
            // limits become G.
            if ((parts.size() != 1 && parts.size() != 2) ||
                !parseInt(parts[0].c_str(), 1, 86400, config.dealGapMin) ||
                !parseInt(parts.back().c_str(), config.dealGapMin, 86400, config.dealGapMax))
                return fail("--deal-gap wants seconds, G or MIN-MAX with 1 <= MIN <= MAX");
        } else if (arg == "--seed") {
            int32_t seed = 0;
            if (!needsValue() || !parseInt(value, 0, 2147483647, seed))
                return fail("--seed wants a number from 0");
            config.seed = seed;
        } else {
            return fail("unknown option " + arg + " (see --help)");
        }
    }

    const tova::Settings& settings = tova::Settings::get();
    settings.applyToEngine();
    // The tables pass through "ash/temp.xml" of the first search path that has one. A copy of our
    // own in front, as the game puts its update folder in front, keeps runs side by side from
    // deciphering into the same file.
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string own = settings.writablePath + "resources/";
    if (!files->isFileExist(own + "ash/temp.xml") && !files->writeFile(own + "ash/temp.xml", "", 0))
        return fail("cannot write " + own + "ash/temp.xml");
    // Must come before loadAllTables, which would otherwise not see this folder when it looks up
    // its temporary file.
    files->addSearchPath(own, true);
    tova::loadAllTables();
    // The load call hands back no result here, so an empty card table serves as the sign that no
    // content was found.
    if (tova::TovaData::getCData()->tables.card->empty())
        return fail("no card table under " + tova::Settings::get().resourceDir +
                    " (build the content, or set TOVA_RESOURCE_DIR)");

    if (!bagFile.empty() && !cards.empty()) return fail("--bag and --card do not go together");
    if (!seqs.empty() && bagFile.empty()) return fail("--seqs picks cards of a --bag");
    if (!bagFile.empty()) {
        std::vector<tova::CardInfo> bag;
        std::string error;
        // The file utility looks relative names up among the resources; the user means the
        // working folder.
        char* absolute = realpath(bagFile.c_str(), nullptr);
        // realpath returns a malloc'd string, hence the free, or null when the path cannot be
        // resolved. In that case the name stays as typed and the read below decides what happens.
        if (absolute) {
            bagFile = absolute;
            std::free(absolute);
        }
        // The deck is chosen only if the bag could be read. Either call can supply the error text.
        if (!tova::readPlayerCardFile(bagFile, settings.desKey, bag, error) ||
            !tova::deckFromBag(bag, seqs, config.deck, error))
            return fail(error);
    } else if (cards.empty()) {
        config.deck = tova::starterDeck();
    } else {
        for (size_t i = 0; i < cards.size(); ++i) config.deck[i] = cards[i];
    }

    // Checks stdout because both the bar and the report go there. Runs under 200 battles get an
    // empty callback, and so no bar.
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    tova::SimReport report;
    std::string error;
    const bool ran = tova::runSimulation(
        config, report, error,
        terminal && config.battles >= 200 ? tova::SimProgress(drawProgress) : tova::SimProgress());
    if (!ran) return fail(error);
    tova::writeReport(report, std::cout);
    return 0;
}
