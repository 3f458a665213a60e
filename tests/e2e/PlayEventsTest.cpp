// What scripts/play plays, told by the headless player's events file: the new player's journey,
// then the same player starting again on the same writable folder.

#include <json/json.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "e2e/E2eFixture.h"

namespace e2e {
namespace {

struct Event {
    std::string kind, name;
    int id = 0, step = 0;
};

std::vector<Event> readEvents(const std::string& path) {
    std::vector<Event> events;
    std::ifstream in(path);
    std::string line;
    Json::CharReaderBuilder builder;
    while (std::getline(in, line)) {
        Json::Value value;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        EXPECT_TRUE(reader->parse(line.data(), line.data() + line.size(), &value, &errors))
            << line << ": " << errors;
        EXPECT_TRUE(value.isMember("t") && value["t"].isNumeric()) << line;
        Event e;
        e.kind = value["kind"].asString();
        e.name = value["name"].asString();
        e.id = value.get("id", 0).asInt();
        e.step = value.get("step", 0).asInt();
        events.push_back(e);
    }
    return events;
}

std::vector<std::string> names(const std::vector<Event>& events, const std::string& kind) {
    std::vector<std::string> out;
    for (const Event& e : events)
        if (e.kind == kind) out.push_back(e.name);
    return out;
}

std::vector<int> requests(const std::vector<Event>& events) {
    std::vector<int> out;
    for (const Event& e : events)
        if (e.kind == "request" && e.id != 666) out.push_back(e.id);
    return out;
}

class PlayEventsTest : public E2eTest {
protected:
    // One run of the headless player on the device's writable folder; its exit code.
    int play(const std::string& script) {
        const std::string url = "http://127.0.0.1:" + std::to_string(server.httpPort());
        // The device's own installation: the tables are deciphered through a file of it.
        if (!std::filesystem::exists(dir + "resources"))
            std::filesystem::copy(tova::test::TestEnv::packedResources(), dir + "resources",
                                  std::filesystem::copy_options::recursive);
        const pid_t pid = spawnPlayer(
            {headlessPath(), "--quiet", "--script", script, "--events", dir + "events.jsonl"},
            {"TOVA_ACCOUNT_URL=" + url, "TOVA_RESOURCE_DIR=" + dir + "resources/",
             "TOVA_WRITABLE_PATH=" + dir + "writable/"},
            dir + script + ".out");
        if (pid <= 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(PlayEventsTest, TheNewPlayerReachesTheGuideAndComesBackWithoutIt) {
    ASSERT_EQ(play("newplayer"), 0) << tova::test::readFile(dir + "newplayer.out");
    const std::vector<Event> first = readEvents(dir + "events.jsonl");
    ASSERT_EQ(play("returning"), 0) << tova::test::readFile(dir + "returning.out");
    std::vector<Event> second = readEvents(dir + "events.jsonl");
    ASSERT_GT(second.size(), first.size());
    second.erase(second.begin(), second.begin() + static_cast<long>(first.size()));

    EXPECT_EQ(names(first, "scene"), (std::vector<std::string>{"StartScene", "Login", "NewGuide",
                                                               "Gonggao", "MainScene"}));
    std::vector<std::string> pages;
    for (const std::string& layer : names(first, "layer"))
        if (layer.rfind("NewGuide", 0) == 0) pages.push_back(layer);
    EXPECT_EQ(pages, (std::vector<std::string>{"NewGuide", "NewGuideTwo", "NewGuideThree",
                                               "NewGuideFour", "NewGuideFive"}));
    EXPECT_EQ(requests(first),
              (std::vector<int>{999, 218, 201, 212, 217, 213, 214, 215, 211, 301, 219, 220, 304}));
    // In that order: the pages come between the first link and the creation, the guide's first
    // step after the main scene appeared.
    auto at = [&first](const std::string& kind, const std::string& name) {
        return std::find_if(first.begin(), first.end(),
                            [&](const Event& e) { return e.kind == kind && e.name == name; }) -
               first.begin();
    };
    EXPECT_LT(at("request", "218"), at("layer", "NewGuide"));
    EXPECT_LT(at("layer", "NewGuideFive"), at("request", "201"));
    EXPECT_LT(at("scene", "MainScene"), at("guide", "Xinshouyindao"));
    std::vector<int> steps;
    for (const Event& e : first)
        if (e.kind == "guide") steps.push_back(e.step);
    EXPECT_EQ(steps, std::vector<int>{1});

    // The returning player: logged in by itself, no creation, no guide.
    EXPECT_EQ(names(second, "scene"),
              (std::vector<std::string>{"StartScene", "Login", "Gonggao", "MainScene"}));
    EXPECT_EQ(requests(second),
              (std::vector<int>{999, 218, 212, 217, 213, 214, 215, 211, 301, 219, 220, 304}));
    EXPECT_TRUE(names(second, "guide").empty());
    EXPECT_EQ(devtest::dbInt(db, "SELECT COUNT(*) FROM characters", 0), 1);
}

}  // namespace
}  // namespace e2e
