/*
 * Covers file lookup, stored user values, the settings reader and the audio engine. FileUtils,
 * UserDefault and AudioEngine are reached through getInstance(), so what one test changes would
 * carry over; tests therefore start from fresh data or a reset, and restore search paths and
 * environment variables when done. The persistence tests write, flush, drop the values in memory
 * and read the file again. The settings tests write a small file, read it and check both the
 * values and the logged complaints.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "data/Settings.h"
#include "platform/Audio.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

using engine::FileUtils;
using tova::test::TestEnv;

namespace {

// Restores the process's search paths when a test has pointed them elsewhere.
struct SearchPathGuard {
    // Taken when the guard is constructed, so a test has to declare it before it changes the
    // paths.
    std::vector<std::string> saved = FileUtils::getInstance()->getSearchPaths();
    // Runs on every way out of the test, including the early return of a failed ASSERT.
    ~SearchPathGuard() { FileUtils::getInstance()->setSearchPaths(saved); }
};

}  // namespace

TEST(FileUtilsTest, UpdateFolderInFrontWinsAndMissingFilesAreEmpty) {
    SearchPathGuard guard;
    const std::string update = TestEnv::makeDir("update");
    const std::string shipped = TestEnv::makeDir("shipped");
    // The first file exists in both folders and the second only in the shipped one, so lookups
    // show both the precedence and the fallback.
    tova::test::writeFile(shipped + "xml/a.xml", "shipped");
    tova::test::writeFile(shipped + "xml/b.xml", "only shipped");
    tova::test::writeFile(update + "xml/a.xml", "updated");
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths({shipped});
    // The true argument puts the folder in front of the shipped one. Its final slash is cut off to
    // check that lookups still join folder and name correctly.
    files->addSearchPath(update.substr(0, update.size() - 1), true);  // no trailing slash

    EXPECT_EQ(files->fullPathForFilename("xml/a.xml"), update + "xml/a.xml");
    EXPECT_EQ(files->fullPathForFilename("xml/b.xml"), shipped + "xml/b.xml");
    EXPECT_EQ(files->fullPathForFilename("xml/none.xml"), "");
    EXPECT_EQ(files->fullPathForFilename("xml"), "");  // a folder is not a file
    EXPECT_EQ(files->getFileData("xml/a.xml").toString(), "updated");
    EXPECT_TRUE(files->getFileData("xml/none.xml").isNull());

    tova::test::writeFile(shipped + "empty.bin", "");
    // An empty file must stay distinct from a missing one: its data has size 0 but is not null,
    // and one zero byte can still be read behind the content.
    engine::Data empty = files->getFileData("empty.bin");
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.getSize(), 0u);
    EXPECT_EQ(empty.getBytes()[0], 0);  // the guard byte
}

TEST(UserDefaultTest, ValuesSurviveAFlushAndMissingKeysReadAsDefaults) {
    TestEnv::freshUserDefaults("defaults");
    engine::UserDefault* d = engine::UserDefault::getInstance();
    // Nothing has been stored yet, so each type reads as its zero value: 0, false or an empty
    // text.
    EXPECT_EQ(d->getIntegerForKey("firstlogin"), 0);
    EXPECT_FALSE(d->getBoolForKey("isMusicOn"));
    EXPECT_EQ(d->getStringForKey("username"), "");
    d->setIntegerForKey("firstlogin", 1);
    d->setFloatForKey("MusicVol", 0.35f);
    // Quotes, angle brackets and an ampersand are the characters a text format is likely to
    // escape, so they have to come back exactly.
    d->setStringForKey("username", "<\"player\" & co>");
    d->setBoolForKey("isMusicOn", true);
    // Everything below reads the file, so going on after a failed write would tell nothing.
    ASSERT_TRUE(d->flush());
    d->setFilePath(d->getFilePath());  // forget memory, read the file
    EXPECT_EQ(d->getIntegerForKey("firstlogin"), 1);
    EXPECT_FLOAT_EQ(d->getFloatForKey("MusicVol"), 0.35f);
    EXPECT_EQ(d->getStringForKey("username"), "<\"player\" & co>");
    EXPECT_TRUE(d->getBoolForKey("isMusicOn"));
}

// Found by fuzz_userdefault: a carriage return in a key or a value came back as a line feed.
TEST(UserDefaultTest, CarriageReturnsSurviveAFlush) {
    TestEnv::freshUserDefaults("defaults-cr");
    engine::UserDefault* d = engine::UserDefault::getInstance();
    // A lone carriage return, one before a line feed and one between words must each stay what
    // they are. The literal text &#13; has to remain five characters and not turn into a carriage
    // return.
    const std::string values[] = {"\r", "line\r\nnext\rlast\n", "\t tab &#13; \r"};
    for (size_t i = 0; i < std::size(values); ++i)
        d->setStringForKey(("k" + std::to_string(i)).c_str(), values[i]);
    // Keys need the same treatment as values.
    d->setStringForKey("key\r", "v");
    ASSERT_TRUE(d->flush());
    d->setFilePath(d->getFilePath());
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(d->getStringForKey(("k" + std::to_string(i)).c_str()), values[i]) << i;
    EXPECT_EQ(d->getStringForKey("key\r"), "v");
}

TEST(SettingsTest, FileThenEnvironment) {
    const std::string dir = TestEnv::makeDir("settings");
    // Besides two good entries the file holds a comment, a line without an equals sign and an
    // unknown key; none of these may stop the reading.
    tova::test::writeFile(dir + "tova.conf",
                          "# operator settings\n"
                          "account_url = https://accounts.example:8443/   # trailing slash goes\n"
                          "des_key=ABCDEFGH\n"
                          "bogus line\n"
                          "unknown_key = 1\n");
    // Set before the read because the environment overrides the file. It is removed right after,
    // so later tests in the same process don't see it.
    setenv("TOVA_DES_KEY", "fromenv1", 1);
    const tova::Settings s = tova::Settings::read(dir + "tova.conf");
    unsetenv("TOVA_DES_KEY");
    EXPECT_EQ(s.accountUrl, "https://accounts.example:8443");
    EXPECT_EQ(s.desKey, "fromenv1");
    // The file doesn't mention this setting, so the built-in default shows.
    EXPECT_EQ(s.xxteaMarker, "ismibadquz");
    // The path ends in a slash even when nothing sets it, so a file name can be appended directly.
    EXPECT_EQ(s.writablePath.back(), '/');
}

// A hash starts a comment at the beginning of a line or after a blank or tab; inside a value it is
// an ordinary character, so "k#1" is kept whole.
TEST(SettingsTest, HashInsideAValueIsKeptAndEmptyKeysAreRefused) {
    const std::string dir = TestEnv::makeDir("settings-hash");
    tova::test::writeFile(dir + "tova.conf",
                          "#des_key = commented\n"
                          "des_key = Pz3#Vd8Y\n"
                          "xxtea_key = k#1\t# a comment after a tab\n"
                          "account_url = http://host:1 #after a blank\n"
                          "xxtea_marker =\n"
                          "xxtea_key = # only a comment\n");
    // Has to exist before the read, or the complaints would go uncaught.
    tova::test::LogCapture log;
    const tova::Settings s = tova::Settings::read(dir + "tova.conf");
    EXPECT_EQ(s.desKey, "Pz3#Vd8Y");
    // The last line of the file sets this key again with nothing but a comment. That empty value
    // is refused and the earlier one stays.
    EXPECT_EQ(s.xxteaKey, "k#1");
    EXPECT_EQ(s.accountUrl, "http://host:1");
    EXPECT_EQ(s.xxteaMarker, "ismibadquz");
    EXPECT_EQ(log.count("xxtea_marker must not be empty"), 1);
    // Lines are counted from 1 and commented ones count too, which makes the second xxtea_key line
    // number 6.
    EXPECT_EQ(log.count("tova.conf:6: xxtea_key must not be empty"), 1);

    tova::test::writeFile(dir + "tova.conf", "des_key=\n");
    const tova::Settings empty = tova::Settings::read(dir + "tova.conf");
    // With no earlier value to keep, an empty entry leaves the default.
    EXPECT_EQ(empty.desKey, "Pz3nVd8Y");
    EXPECT_EQ(log.count("des_key must not be empty"), 1);
}

TEST(SettingsTest, TimeOutsInSecondsFromTheFileAndTheEnvironment) {
    const std::string dir = TestEnv::makeDir("settings-timeouts");
    // Values are seconds and may have fractions: 2.5 becomes 2500 ms. A word and a zero are both
    // refused, since a time-out must be a positive number.
    tova::test::writeFile(dir + "tova.conf",
                          "connect_timeout = 2.5\n"
                          "answer_timeout = soon\n"
                          "account_timeout = 0\n"
                          "account_connect_timeout = 4\n");
    // Competes with the 4 in the file; the environment wins, giving 250 ms and not 4000.
    setenv("TOVA_ACCOUNT_CONNECT_TIMEOUT", "0.25", 1);
    tova::test::LogCapture log;
    const tova::Settings s = tova::Settings::read(dir + "tova.conf");
    unsetenv("TOVA_ACCOUNT_CONNECT_TIMEOUT");
    EXPECT_EQ(s.connectTimeoutMs, 2500);
    EXPECT_EQ(s.answerTimeoutMs, 20000);  // refused, the default stays
    EXPECT_EQ(s.accountTimeoutMs, 30000);
    EXPECT_EQ(s.accountConnectTimeoutMs, 250);
    EXPECT_EQ(log.count("answer_timeout needs a positive number of seconds"), 1);
    EXPECT_EQ(log.count("account_timeout needs a positive number of seconds"), 1);
}

TEST(AudioTest, PlayingRestartsAndPauseIsNotPlaying) {
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    // The engine is shared by the process, so the count of starts checked below is only right
    // after a reset.
    audio->reset();
    audio->playBackgroundMusic("music/a.mp3");
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->isBackgroundMusicPaused());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("music/b.mp3");
    audio->playBackgroundMusic("music/b.mp3");
    EXPECT_EQ(audio->currentBackgroundMusic(), "music/b.mp3");
    // One start for a.mp3 and two for b.mp3. Playing the current track again counts as a restart,
    // while resuming does not.
    EXPECT_EQ(audio->timesStarted(), 3);
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

namespace {

// Writes every call it gets as one line.
class RecordingAudio : public engine::AudioBackend {
public:
    // The order and the exact number of calls matter: tests compare the whole list, so an
    // unexpected extra call fails as well.
    std::vector<std::string> calls;
    void playMusic(const std::string& path, bool loop) override {
        calls.push_back("play " + path + (loop ? " loop" : ""));
    }
    void stopMusic() override { calls.push_back("stop"); }
    void pauseMusic() override { calls.push_back("pause"); }
    void resumeMusic() override { calls.push_back("resume"); }
    void setMusicVolume(float volume) override {
        // Volumes are noted as whole percent with the fraction cut off, so 0.4 gives "music 40".
        calls.push_back("music " + std::to_string(int(volume * 100)));
    }
    void playEffect(const std::string& path) override { calls.push_back("effect " + path); }
    void setEffectsVolume(float volume) override {
        calls.push_back("effects " + std::to_string(int(volume * 100)));
    }
};

}  // namespace

TEST(AudioTest, ABackendHearsEveryChangeAndTakesOverWhatPlays) {
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->reset();
    // Volume, track and pause are set while no backend is attached, so the engine has to remember
    // them for the one that comes later.
    audio->setBackgroundMusicVolume(0.4f);
    audio->playBackgroundMusic("music/mlg.mp3");
    audio->pauseBackgroundMusic();

    RecordingAudio backend;
    audio->setBackend(&backend);
    // On attaching, the backend is brought up to date: both volumes first, then the track, then
    // the pause, which needs a track to act on. The track loops because looping is the default
    // when the argument is left out.
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"music 40", "effects 100",
                                                       "play music/mlg.mp3 loop", "pause"}));
    backend.calls.clear();
    audio->resumeBackgroundMusic();
    audio->resumeBackgroundMusic();  // not paused any more: nothing to tell
    audio->playBackgroundMusic("music/mbg.mp3", false);
    // Above the top of the range, so the backend is told 1.0, noted as "effects 100".
    audio->setEffectsVolume(3.0f);
    audio->playEffect("sound/click.wav");
    audio->playEffect("");
    audio->stopBackgroundMusic();
    audio->pauseBackgroundMusic();  // nothing plays
    // Eight calls lead to five lines: the second resume, the effect with an empty path and the
    // final pause change nothing and are not passed on.
    EXPECT_EQ(backend.calls,
              (std::vector<std::string>{"resume", "play music/mbg.mp3", "effects 100",
                                        "effect sound/click.wav", "stop"}));
    // The backend is a local object, so the engine must let go of its pointer before the test
    // returns.
    audio->setBackend(nullptr);
    audio->reset();
}
