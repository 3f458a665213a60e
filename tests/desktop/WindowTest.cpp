// The window with the mouse and the X server's pixels (see WindowFixture.h).
#include "WindowFixture.h"

using desktop::test::Grab;
using desktop::test::kDesignHeight;
using desktop::test::Pixel;
using desktop::test::WindowTest;

TEST_F(WindowTest, TheMouseIsTheFingerAndTheWindowRepaintsWhatChanges) {
    const engine::Rect ok = widgetRect("motaidialog/motaidialog.csb", "btn_queding");
    const engine::Rect cancel = widgetRect("motaidialog/motaidialog.csb", "btn_quxiao");
    ASSERT_GT(ok.size.width, 0);
    launch({"--layout", "motaidialog/motaidialog.csb"});
    const engine::Vec2 centre(ok.getMidX(), ok.getMidY());
    Grab before;
    ASSERT_TRUE(waitFor(
        [&] {
            return (before = grab()).at(int(centre.x), kDesignHeight - int(centre.y)) != Pixel{};
        },
        30))
        << "the button was never drawn; running: " << program_.running() << "; the log:\n"
        << tova::test::readFile(log_);

    // The window that showed is the one that shows the game: none was shown and then replaced.
    EXPECT_EQ(mappedSinceLaunch(), std::vector<::Window>{window_});

    // Held down, the button shows that it is pressed; let go, it is as before.
    mouse(centre, true);
    Grab held;
    EXPECT_TRUE(waitFor([&] { return (held = grab()).changed(before, ok) > 1000; }, 30));
    EXPECT_EQ(held.changed(before, cancel), 0);
    mouse(centre, false);
    EXPECT_TRUE(waitFor([&] { return grab().changed(before, ok) == 0; }, 30));

    // The window goes on running until it is closed.
    EXPECT_TRUE(program_.running());
    EXPECT_EQ(program_.stop(), 0) << tova::test::readFile(log_);
}

TEST_F(WindowTest, TheKeyboardTypesIntoTheFieldThatWasClicked) {
    const engine::Rect field = widgetRect("tovaui/denglu.csb", "TextField_username");
    const engine::Rect other = widgetRect("tovaui/denglu.csb", "TextField_password");
    ASSERT_GT(field.size.width, 0);
    launch({"--layout", "tovaui/denglu.csb"});
    Grab before;
    ASSERT_TRUE(waitFor(
        [&] {
            before = grab();
            return before.changed(Grab{}, field) > 0;
        },
        30))
        << "the field was never drawn; running: " << program_.running() << "; the log:\n"
        << tova::test::readFile(log_);
    click(engine::Vec2(field.getMidX(), field.getMidY()));
    type("tester7");
    Grab typed;
    EXPECT_TRUE(waitFor([&] { return (typed = grab()).changed(before, field) > 200; }, 30))
        << "the typed name never showed";
    EXPECT_EQ(typed.changed(before, other), 0);
    // Escape closes the keyboard: the caret goes, the text stays.
    type("\x1b");
    EXPECT_TRUE(waitFor([&] { return grab().changed(typed, field) > 0; }, 30));
    EXPECT_GT(grab().changed(before, field), 200);
}

// Escape is the back key: the exit confirmation shows over the window (the host's own dialog, as
// the phone's system shows its own); cancelling it goes back to the game, OK ends it.
TEST_F(WindowTest, EscapeAsksWhetherToLeaveAndOkEndsTheGame) {
    launch({});
    ASSERT_TRUE(waitForLine("screen StartScene", 20)) << tova::test::readFile(log_);
    // The dialog's panel, in its own colour, between its question and its buttons.
    auto dialogShows = [&] {
        const Pixel p = grab().at(110, kDesignHeight - 1 - 470);
        return p.r == 36 && p.g == 44 && p.b == 60;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(dialogShows());
    type("\x1b");
    EXPECT_TRUE(waitFor(dialogShows, 10)) << "no dialog showed";
    type("\x1b");  // cancel
    EXPECT_TRUE(waitFor([&] { return !dialogShows(); }, 10)) << "the dialog stayed";
    EXPECT_TRUE(program_.running()) << tova::test::readFile(log_);
    type("\x1b");
    EXPECT_TRUE(waitFor(dialogShows, 10));
    click(engine::Vec2(425, 425));  // OK
    EXPECT_EQ(program_.wait(10), 0) << tova::test::readFile(log_);
}
