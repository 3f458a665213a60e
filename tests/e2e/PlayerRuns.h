#pragma once

// Runs of the headless player (the program scripts/play runs) against the test's development
// server, each on a device of its own (a writable folder and a channel account), and the events
// file they write.

#include <json/json.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/E2eFixture.h"

namespace e2e {

struct Event {
    std::string kind, name;
    int id = 0, step = 0, result = 0;
    Json::Value json;  // the whole line, for what a test reads beyond these
};

inline std::vector<Event> readEvents(const std::string& path) {
    std::vector<Event> events;
    std::ifstream in(path);
    std::string line;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    while (std::getline(in, line)) {
        Json::Value value;
        std::string errors;
        EXPECT_TRUE(reader->parse(line.data(), line.data() + line.size(), &value, &errors))
            << line << ": " << errors;
        EXPECT_TRUE(value.isMember("t") && value["t"].isNumeric()) << line;
        Event e;
        e.kind = value["kind"].asString();
        e.name = value["name"].asString();
        e.id = value.get("id", 0).asInt();
        e.step = value.get("step", 0).asInt();
        e.result = value.get("result", 0).asInt();
        e.json = value;
        events.push_back(e);
    }
    return events;
}

// The events of the run of `script`: from its "script" event to the next one.
inline std::vector<Event> runOf(const std::vector<Event>& events, const std::string& script) {
    std::vector<Event> run;
    bool in = false;
    for (const Event& e : events) {
        if (e.kind == "script") in = e.name == script;
        if (in) run.push_back(e);
    }
    return run;
}

inline std::vector<std::string> names(const std::vector<Event>& events, const std::string& kind) {
    std::vector<std::string> out;
    for (const Event& e : events)
        if (e.kind == kind) out.push_back(e.name);
    return out;
}

// The index of the first event of that kind and name at or after `from`; the end when none.
inline size_t indexOf(const std::vector<Event>& events, const std::string& kind,
                      const std::string& name, size_t from = 0) {
    for (size_t i = from; i < events.size(); ++i)
        if (events[i].kind == kind && events[i].name == name) return i;
    return events.size();
}

// The requests sent, the heartbeat (666) left out.
inline std::vector<int> requests(const std::vector<Event>& events) {
    std::vector<int> out;
    for (const Event& e : events)
        if (e.kind == "request" && e.id != 666) out.push_back(e.id);
    return out;
}

// The result of the first answer to `id`, or nothing when none came.
inline std::optional<int> answerTo(const std::vector<Event>& events, int id) {
    for (const Event& e : events)
        if (e.kind == "answer" && e.id == id) return e.result;
    return std::nullopt;
}

class PlayerRunsTest : public E2eTest {
protected:
    // One run of the headless player playing journeys/SCRIPT.txt (or the script file SCRIPT, or
    // what fits the device when SCRIPT is empty) on
    // `device`'s writable folder, its events appended to events.jsonl of the test's folder; its
    // exit code, and its output in DEVICE-SCRIPT.out (shown by a failing test through output()).
    int play(const std::string& script, const std::string& device = "A",
             const std::vector<std::string>& extra = {}) {
        const std::string url = "http://127.0.0.1:" + std::to_string(server.httpPort());
        // The device's own installation: the tables are deciphered through a file of it.
        if (!std::filesystem::exists(dir + "resources"))
            std::filesystem::copy(tova::test::TestEnv::packedResources(), dir + "resources",
                                  std::filesystem::copy_options::recursive);
        std::vector<std::string> args = {headlessPath(),    "--quiet",
                                         "--events",        eventsPath(),
                                         "--channel-token", "headless-player-" + device};
        if (!script.empty()) args.insert(args.end(), {"--script", script});
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid =
            spawnPlayer(args,
                        {"TOVA_ACCOUNT_URL=" + url, "TOVA_RESOURCE_DIR=" + dir + "resources/",
                         "TOVA_WRITABLE_PATH=" + dir + device + "/writable/"},
                        outPath(script, device));
        return finished(pid);
    }
    // "tova-devserver admin --db DB ARGS..." against the test's database, as a plan's admin line
    // runs it; its exit code, its output in admin.out.
    int admin(const std::vector<std::string>& args) {
        std::vector<std::string> all = {devtest::binaryPath(), "admin", "--db", db};
        all.insert(all.end(), args.begin(), args.end());
        return finished(spawnPlayer(all, {}, dir + "admin.out"));
    }
    std::string eventsPath() const { return dir + "events.jsonl"; }
    // A script given as a file is named by its stem, as its events name it.
    std::string outPath(const std::string& script, const std::string& device = "A") const {
        const std::string stem = std::filesystem::path(script).stem().string();
        return dir + device + "-" + (stem.empty() ? "fitting" : stem) + ".out";
    }
    std::string output(const std::string& script, const std::string& device = "A") const {
        return tova::test::readFile(outPath(script, device));
    }

private:
    static int finished(pid_t pid) {
        if (pid <= 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace e2e
