/*
 * Sends damaged input to the game port and the account actions and checks that the server answers
 * or closes as it should and keeps its data. A broken header ends the connection, while a whole
 * frame with a useless body gets an answer with result 0 and the connection lives on. The helper
 * builds raw headers, so lengths and markers can be wrong on purpose. The last test runs four
 * fuzzing threads, a normal player and random account requests side by side; its threads note
 * problems in strings that the main thread reads after joining them.
 */
#include <sys/socket.h>

#include <atomic>
#include <random>
#include <thread>

#include "server/ServerFixture.h"

namespace devtest {
namespace {

// Builds the 17 bytes before a body: 5 of marker, 4 zero, then length and command with the high
// byte first. The length counts the command word and the body but not the 13 bytes before them, so
// a body of {} has length 4 + 2 = 6. The marker must have at least 5 bytes.
std::string header(int32_t length, int32_t command, const char* marker = "\x4E\x25\x26\x30\x09") {
    std::string h(marker, 5);
    h.append(4, '\0');
    for (int32_t v : {length, command}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            h.push_back(static_cast<char>((static_cast<uint32_t>(v) >> shift) & 255));
        }
    }
    return h;
}

TEST_F(ServerTest, BrokenFramesCloseTheConnectionAndBadBodiesAreAnswered) {
    // The first three cases send a header with no body, so the server has to close on the header
    // alone. The longest frame is 61440 bytes, which leaves 61440 - 13 = 61427 for the length
    // word; the case uses 61428, one too many. The last case gives its size, 19, because the text
    // holds zero bytes that would otherwise end it.
    struct Closing {
        const char* what;
        std::string bytes;
    } closing[] = {
        {"length word below 4", header(3, 211)},
        {"negative length word", header(-1, 211)},
        {"frame longer than the client could take", header(61440 - 13 + 1, 211)},
        {"wrong marker", header(6, 211, "HTTP/") + "{}"},
        {"reserved bytes not zero",
         std::string("\x4E\x25\x26\x30\x09\x01\0\0\0\0\0\0\x06\0\0\0\xd3{}", 19)},
    };
    // Alone, and behind a frame that is answered first (then the worker that answered meets the
    // broken header, not the event loop).
    for (const Closing& c : closing) {
        for (bool behindAFrame : {false, true}) {
            GameClient g;
            ASSERT_TRUE(g.connect(server.gamePort()));
            // Both frames go out in one send, so the broken header can already be waiting while
            // the first frame is being answered.
            ASSERT_TRUE(g.sendRaw((behindAFrame ? frame(666, "{\"6\":666}") : "") + c.bytes));
            if (behindAFrame) {
                int32_t command = 0;
                std::string body;
                EXPECT_TRUE(g.readFrame(command, body)) << c.what;
                EXPECT_EQ(command, 666) << c.what;
            }
            EXPECT_TRUE(g.closedByPeer()) << c.what;
        }
    }
    // Closed for the header at once, not left to the first link's deadline.
    EXPECT_EQ(server.log().find("no first link"), std::string::npos) << server.log();

    // The longest body adds 8 characters of JSON around the letters, so 17 + 8 + (61440 - 17 - 8)
    // comes to exactly 61440, the largest frame still answered.
    struct Answered {
        const char* what;
        int32_t command;
        std::string body;
    } answered[] = {
        {"not JSON", 211, "{\"plyid\":"},
        {"a JSON array", 999, "[1,2]"},
        {"a JSON number", 999, "7"},
        {"an empty body", 218, ""},
        {"unknown command", 4242, "{}"},
        {"a body as long as a frame may be", 211,
         "{\"x\":\"" + std::string(61440 - 17 - 8, 'a') + "\"}"},
    };
    // One connection serves all the cases below, so each answer also shows that the bad body
    // before it did not close the link.
    GameClient g;
    ASSERT_TRUE(g.connect(server.gamePort()));
    // A frame that comes a byte at a time is answered once, when its last byte is there.
    std::string slow = frame(218, "{\"gonggaoid\":1}") + frame(666, "{\"6\":666}");
    for (char c : slow) ASSERT_TRUE(g.sendRaw(std::string(1, c)));
    int32_t first = 0, second = 0;
    std::string text;
    ASSERT_TRUE(g.readFrame(first, text));
    ASSERT_TRUE(g.readFrame(second, text));
    EXPECT_EQ(first, 218);
    EXPECT_EQ(second, 666);
    for (const Answered& a : answered) {
        ASSERT_TRUE(g.sendRaw(frame(a.command, a.body))) << a.what;
        int32_t command = 0;
        std::string body;
        ASSERT_TRUE(g.readFrame(command, body)) << a.what;
        EXPECT_EQ(command, a.command) << a.what;
        Json::Value v;
        ASSERT_TRUE(parse(body, v)) << a.what;
        EXPECT_EQ(v["result"].asInt(), 0) << a.what;
    }
}

TEST_F(ServerTest, AClientThatVanishesMidFrameLosesNothing) {
    Player p;
    enter(p, "vanish1", "消失者");
    ASSERT_EQ(p.game.request(253, stage(1, 1, 1, 1))["result"].asInt(), 1);
    // Taken after the battle has started, so the later comparison covers the state that the
    // cut-off report could have changed.
    std::string before = p.snapshot();
    Json::Value result = stage(1, 1, 1, 1);
    result["win"] = 1;
    result["friendId"] = -1;
    result["isFriend"] = -1;
    std::string half = frame(256, compact(result));
    // Half the frame is longer than the 17-byte header, so the server knows the length and is left
    // waiting for the rest of the body.
    ASSERT_TRUE(p.game.sendRaw(half.substr(0, half.size() / 2)));
    p.game.close();

    Player again;
    enter(again, "vanish1", "x");
    EXPECT_EQ(again.snapshot(), before);
    // The battle started before is still there to be reported.
    Json::Value won = again.game.request(256, result);
    EXPECT_EQ(won["result"].asInt(), 1) << compact(won);
}

// Random and truncated frames, random JSON bodies (also on a linked session, so the handlers see
// them) and random bodies for every account action, while a well-behaved client plays on.
TEST_F(ServerTest, FuzzedInputNeverStopsTheServerFromServingAWellBehavedClient) {
    Player fuzzed;
    enter(fuzzed, "fuzz0", "乱码");
    // The flag and the counter are atomic because two threads use them at the same time. goodError
    // is a plain string: the player's thread alone touches it until the join.
    std::atomic<bool> done{false};
    std::atomic<int> served{0};
    std::string goodError;
    std::thread good([&] {
        Player p;
        goodError = p.enter(server, "good1", "守规矩");
        while (goodError.empty() && !done) {
            std::string snap = p.snapshot();
            if (snap.find("<loading failed>") != std::string::npos) goodError = "loading failed";
            ++served;
        }
        // Sent after the loop has seen `done`, so the battle must still start once all the fuzzing
        // is over.
        Json::Value start = p.game.request(253, stage(1, 1, 1, 1));
        if (goodError.empty() && start["result"].asInt() != 1) goodError = compact(start);
    });

    const int32_t commands[] = {999, 201, 211, 212, 213, 214, 215, 217, 218, 219, 220, 222, 252,
                                253, 255, 256, 262, 264, 301, 302, 303, 304, 313, 315, 351, 401,
                                402, 501, 502, 503, 504, 505, 506, 507, 508, 509, 666};
    const char* keys[] = {"plyid",        "skey",
                          "nick",         "sex",
                          "cardgroup",    "cardSeq",
                          "owner",        "res",
                          "slaver",       "type",
                          "zhang",        "jie",
                          "guan",         "diff",
                          "win",          "friendId",
                          "isFriend",     "id",
                          "wholeOrderId", "backKey",
                          "dayNum",       "chargeTransitIds",
                          "friendName",   "party",
                          "icon",         "desc"};
    // Makes an object of up to five members, fewer when a key is drawn twice, as the later value
    // replaces the earlier. The generator is passed in because std::mt19937 must not be shared
    // between threads without a lock.
    auto randomJson = [&](std::mt19937& rng) {
        Json::Value v(Json::objectValue);
        int n = static_cast<int>(rng() % 6);
        for (int k = 0; k < n; ++k) {
            const char* key = keys[rng() % (sizeof keys / sizeof *keys)];
            switch (rng() % 7) {
                case 0:
                    v[key] = static_cast<Json::Int>(rng() % 2000) - 1000;
                    break;
                case 1:
                    // Shifting a 32-bit number by 20 gives values up to 52 bits, mostly too large
                    // for a 32-bit field.
                    v[key] = Json::Int64(static_cast<int64_t>(rng()) << 20);
                    break;
                case 2:
                    v[key] = std::to_string(rng() % 100) + "," + std::to_string(rng() % 9000);
                    break;
                case 3:
                    v[key] = std::string(rng() % 300, static_cast<char>('a' + rng() % 26));
                    break;
                case 4:
                    v[key] = Json::Value(Json::arrayValue);
                    break;
                case 5:
                    v[key] = 1.5;
                    break;
                default:
                    v[key] = Json::Value();
                    break;
            }
        }
        return compact(v);
    };

    std::vector<std::thread> fuzzers;
    // Each thread writes only its own element, so no lock is needed, and the vector is not resized
    // while they run.
    std::vector<std::string> problems(4);
    for (int t = 0; t < 4; ++t) {
        fuzzers.emplace_back([&, t] {
            std::mt19937 rng(1234u + static_cast<unsigned>(t));
            for (int round = 0; round < 60; ++round) {
                GameClient g;
                if (!g.connect(server.gamePort())) {
                    problems[t] = "cannot connect";
                    return;
                }
                std::string bytes;
                int framesSent = 0;
                // About half the connections link with a valid key first, so that later frames
                // reach the handlers behind the login.
                if (rng() % 2) {
                    Json::Value link;
                    link["skey"] = fuzzed.skey;
                    bytes += frame(999, compact(link));
                    ++framesSent;
                }
                // Kind 0 sends eight whole frames, kind 1 noise alone after the optional link,
                // kind 2 seven whole frames and a cut one, and kind 3 eight frames with damaged
                // bodies.
                int kind = static_cast<int>(rng() % 4);
                for (int k = 0; k < 8; ++k) {
                    int32_t cmd = commands[rng() % (sizeof commands / sizeof *commands)];
                    std::string body = randomJson(rng);
                    if (kind == 1 && k == 0) {
                        // Noise: no frame can be cut out of it.
                        std::string noise(rng() % 200 + 20, '\0');
                        for (char& c : noise) c = static_cast<char>(rng());
                        bytes += noise;
                        break;
                    }
                    if (kind == 2 && k == 7) {
                        // The frame has body.size() + 17 bytes and the cut keeps at most one less,
                        // so it is never complete and is not counted in framesSent.
                        bytes += frame(cmd, body).substr(0, rng() % (body.size() + 17));
                        break;
                    }
                    if (kind == 3) {
                        // About one byte in ten is replaced before the frame is built, so the
                        // length stays right and only the JSON suffers.
                        for (char& c : body) {
                            if (rng() % 10 == 0) c = static_cast<char>(rng());
                        }
                    }
                    bytes += frame(cmd, body);
                    ++framesSent;
                }
                if (!g.sendRaw(bytes)) continue;  // closed early on noise
                // Every complete frame before any noise is answered with a readable answer.
                int answers = 0;
                int32_t command;
                std::string body;
                while (answers < framesSent && g.readFrame(command, body)) {
                    Json::Value v;
                    if (!parse(body, v) || !v["result"].isInt()) {
                        problems[t] = "unreadable answer to " + std::to_string(command);
                        return;
                    }
                    ++answers;
                }
                // In a noise round the connection may close before the link's answer is read, so a
                // shortfall is accepted there. The other kinds must give one answer for each whole
                // frame, up to nine with the link.
                if (kind != 1 && answers != framesSent) {
                    problems[t] = "missing answers in round " + std::to_string(round);
                    return;
                }
            }
        });
    }
    // Random bodies for each account action.
    std::mt19937 rng(99);
    const char* actions[] = {"login", "fastlogin", "reg", "channelreg", "createPayOrder"};
    for (int round = 0; round < 40; ++round) {
        for (const char* action : actions) {
            std::string body;
            // Odd rounds send well-formed JSON with random members, even rounds 0 to 119 raw
            // bytes.
            if (round % 2) {
                body = randomJson(rng);
            } else {
                body.resize(rng() % 120);
                for (char& c : body) c = static_cast<char>(rng());
            }
            HttpReply r = httpRequest(server.httpPort(), "POST",
                                      std::string("/tova-account/") + action, body);
            EXPECT_EQ(r.status, 200) << action;
            EXPECT_TRUE(r.body == "0" || r.body == "-3" || r.body == "-4" ||
                        (!r.body.empty() && r.body[0] == '1'))
                << action << " answered " << r.body;
        }
    }
    // The order matters: the player keeps playing until the fuzzers have finished, `done` then
    // ends its loop, and only after its join may goodError be read.
    for (auto& f : fuzzers) f.join();
    done = true;
    good.join();
    for (const std::string& p : problems) EXPECT_EQ(p, "");
    EXPECT_EQ(goodError, "");
    EXPECT_GT(served.load(), 0);
    EXPECT_TRUE(server.running());
    EXPECT_EQ(server.log().find("database error"), std::string::npos) << server.log();
}

}  // namespace
}  // namespace devtest
