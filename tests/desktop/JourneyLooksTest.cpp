// Every screen the journeys reach, looked at as a person sees it: the gallery of scripts/shots
// (scripts/lib/gallery.sh) played with this build's desktop host, each screen held against the
// screen checks. What the content is still known to get wrong is listed in
// tests/desktop/known-findings.txt: a finding not listed there fails; a listed one that no screen
// showed this time is told, to be taken off the list once the content is mended.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Image.h"
#include "support/TestEnv.h"

namespace {

// A picture of no more colours than this shows nothing (a black frame, one veil).
constexpr size_t kFlat = 8;

// What identifies a finding between runs: its line without the figure ("<screen> <path>:
// <check>"), or "journey NAME" for a journey that failed, with every number in it as "#": which of
// the dealt cards or listed rows a finding is about changes with the deals the clock seeds.
std::string keyOf(const std::string& line) {
    const size_t colon = line.find(": ");
    std::string key = line;
    if (colon != std::string::npos) key = line.substr(0, line.find(' ', colon + 2));
    std::string out;
    for (size_t i = 0; i < key.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(key[i]))) {
            out += key[i];
        } else if (out.empty() || out.back() != '#') {
            out += '#';
        }
    }
    return out;
}

std::set<std::string> knownFindings() {
    std::set<std::string> known;
    std::ifstream in(std::string(TOVA_SOURCE_DIR) + "/tests/desktop/known-findings.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') known.insert(line);
    return known;
}

struct Gallery {
    std::string dir;
    std::string output;
    int status = -1;
    std::vector<std::string> shots;  // in the order they were met
};

Gallery playGallery() {
    Gallery g;
    g.dir = tova::test::TestEnv::makeDir("journey-looks");
    const std::string driver = g.dir + "driver.sh";
    tova::test::writeFile(driver, R"(
source ")" TOVA_SOURCE_DIR R"(/scripts/lib/common.sh"
source ")" TOVA_SOURCE_DIR R"(/scripts/lib/plan.sh"
source ")" TOVA_SOURCE_DIR R"(/scripts/lib/gallery.sh"
trap 'tova_stop_devserver' EXIT
mkdir -p "$1/shots"
tova_gallery ")" TOVA_BINARY_DIR R"(" "$1/shots"
echo "status=$?"
for name in "${tova_gallery_shots[@]}"; do echo "shot $name"; done
for name in "${tova_gallery_failed[@]}"; do echo "failed $name"; done
)");
    // The host's leaks are the host's tests' business; here only what it shows counts.
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 bash " + driver + " " + g.dir + " 2>&1";
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, out)) g.output += buffer;
        g.status = pclose(out);
    }
    return g;
}

std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
        at = end + 1;
    }
    return found;
}

TEST(JourneyLooksTest, EveryScreenTheJourneysReachPassesTheScreenChecks) {
    const Gallery g = playGallery();
    ASSERT_EQ(linesStarting(g.output, "status=").size(), 1u) << g.output;
    const std::vector<std::string> shots = linesStarting(g.output, "shot ");
    // Every declared screen has a picture of its own.
    EXPECT_GE(shots.size(), 39u) << g.output;

    std::set<std::string> found;
    std::map<std::string, std::string> example;  // a whole line for each key, for the message
    for (const std::string& journey : linesStarting(g.output, "failed ")) {
        found.insert("journey " + journey);
        example["journey " + journey] = "journey " + journey + " failed";
    }
    std::map<std::string, std::string> pictures;  // bytes -> screen
    for (const std::string& shot : shots) {
        std::ifstream in(g.dir + "shots/" + shot + ".checks");
        EXPECT_TRUE(in.good()) << shot << " has no findings file";
        std::string line;
        while (std::getline(in, line)) {
            found.insert(keyOf(line));
            example.emplace(keyOf(line), line);
        }
        const std::string png = tova::test::readFile(g.dir + "shots/" + shot + ".png");
        const desktop::Image image =
            desktop::decodeImage(reinterpret_cast<const unsigned char*>(png.data()), png.size());
        ASSERT_FALSE(image.empty()) << shot;
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < image.pixels.size() && colours.size() <= kFlat; i += 4)
            colours.insert(uint32_t(image.pixels[i]) << 16 | uint32_t(image.pixels[i + 1]) << 8 |
                           image.pixels[i + 2]);
        EXPECT_GT(colours.size(), kFlat) << shot << " is flat";
        const auto [where, fresh] = pictures.emplace(png, shot);
        EXPECT_TRUE(fresh) << shot << " looks exactly like " << where->second;
    }

    const std::set<std::string> known = knownFindings();
    std::string unknown, gone;
    for (const std::string& key : found)
        if (!known.count(key)) unknown += "  " + example[key] + "\n";
    for (const std::string& key : known)
        if (!found.count(key)) gone += "  " + key + "\n";
    EXPECT_TRUE(unknown.empty()) << "new findings (mend the screen, or list them in "
                                    "tests/desktop/known-findings.txt):\n"
                                 << unknown;
    // A row or a dealt card that shows one run may not show the next: a listed finding missing
    // is told, not failed.
    if (!gone.empty())
        std::printf("not found this time (take them off the list once mended):\n%s", gone.c_str());
}

}  // namespace
