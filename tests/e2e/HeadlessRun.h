#pragma once
// The headless player as scripts/play runs it: a child process on a device folder of its own
// against the test's development server, and the events file it writes.

#include <json/json.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/E2eFixture.h"

namespace e2e {

struct Event {
    double t = 0;
    std::string kind, name;
    int id = 0, step = 0, result = 0;
    std::string text;
};

inline std::vector<Event> readEvents(const std::string& path) {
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
        e.t = value.get("t", 0).asDouble();
        e.kind = value["kind"].asString();
        e.name = value["name"].asString();
        e.id = value.get("id", 0).asInt();
        e.step = value.get("step", 0).asInt();
        e.result = value.get("result", 0).asInt();
        e.text = value.get("text", "").asString();
        events.push_back(e);
    }
    return events;
}

inline std::vector<std::string> names(const std::vector<Event>& events, const std::string& kind) {
    std::vector<std::string> out;
    for (const Event& e : events)
        if (e.kind == kind) out.push_back(e.name);
    return out;
}

// The game server requests, heartbeats (666) left out.
inline std::vector<int> requests(const std::vector<Event>& events) {
    std::vector<int> out;
    for (const Event& e : events)
        if (e.kind == "request" && e.id != 666) out.push_back(e.id);
    return out;
}

class HeadlessRunTest : public E2eTest {
protected:
    // One run of the headless player on the device's writable folder, its events appended to
    // `events` (in the test's folder); its exit code.
    int play(const std::string& script, const std::string& events = "events.jsonl") {
        const std::string url = "http://127.0.0.1:" + std::to_string(server.httpPort());
        // The device's own installation: the tables are deciphered through a file of it.
        if (!std::filesystem::exists(dir + "resources"))
            std::filesystem::copy(tova::test::TestEnv::packedResources(), dir + "resources",
                                  std::filesystem::copy_options::recursive);
        const pid_t pid =
            spawnPlayer({headlessPath(), "--quiet", "--script", script, "--events", dir + events},
                        {"TOVA_ACCOUNT_URL=" + url, "TOVA_RESOURCE_DIR=" + dir + "resources/",
                         "TOVA_WRITABLE_PATH=" + dir + "writable/"},
                        dir + script + ".out");
        return finished(pid);
    }
    // "tova-devserver admin --db DB ARGS..." against the test's database; its exit code.
    int admin(const std::vector<std::string>& args) {
        std::vector<std::string> all = {devtest::binaryPath(), "admin", "--db", db};
        all.insert(all.end(), args.begin(), args.end());
        return finished(spawnPlayer(all, {}, dir + "admin.out"));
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
