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
        10))
        << "the button was never drawn";

    // Held down, the button shows that it is pressed; let go, it is as before.
    mouse(centre, true);
    Grab held;
    EXPECT_TRUE(waitFor([&] { return (held = grab()).changed(before, ok) > 1000; }, 10));
    EXPECT_EQ(held.changed(before, cancel), 0);
    mouse(centre, false);
    EXPECT_TRUE(waitFor([&] { return grab().changed(before, ok) == 0; }, 10));

    // The window goes on running until it is closed.
    EXPECT_TRUE(program_.running());
    EXPECT_EQ(program_.stop(), 0) << tova::test::readFile(log_);
}
