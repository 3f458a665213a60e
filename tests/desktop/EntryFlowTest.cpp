// The launch in a real window against a development server: the start scene clicked through to
// the login screen, as a tester would.
#include "WindowFixture.h"
#include "server/DevServer.h"

using desktop::test::Grab;
using desktop::test::Pixel;
using desktop::test::WindowTest;

TEST_F(WindowTest, ClicksThroughTheStartSceneToTheLoginScreen) {
    devtest::DevServer server;
    ASSERT_TRUE(server.start(tova::test::TestEnv::scratch() + "entry-flow.sqlite"));
    const engine::Rect tap = widgetRect("startscene/startscene.csb", "Button_tap");
    const std::vector<engine::Rect> login = {
        widgetRect("tovaui/denglu.csb", "TextField_username"),
        widgetRect("tovaui/denglu.csb", "TextField_password"),
        widgetRect("tovaui/denglu.csb", "Btn_login"),
    };
    ASSERT_GT(tap.size.width, 0);
    for (const engine::Rect& widget : login) ASSERT_GT(widget.size.width, 0);

    launch({}, {"TOVA_ACCOUNT_URL=http://127.0.0.1:" + std::to_string(server.httpPort())});
    ASSERT_TRUE(waitForLine("screen StartScene", 20)) << tova::test::readFile(log_);
    const Grab start = grab();

    // The button takes touches once it has faded in; the first tap asks the channel SDK to log
    // in, the next one registers that login and leaves for the login screen.
    const engine::Vec2 centre(tap.getMidX(), tap.getMidY());
    ASSERT_TRUE(waitFor(
        [&] {
            // A tester's pace: each tap that registers starts the hand-over again.
            click(centre);
            return waitForLine("screen Login", 2);
        },
        60))
        << "never reached the login screen; the program's log:\n"
        << tova::test::readFile(log_) << "\nthe server's log:\n"
        << server.log();

    // Where the login widgets are, the window now shows them instead of the start scene.
    for (const engine::Rect& widget : login) {
        const int area = int(widget.size.width * widget.size.height);
        EXPECT_TRUE(waitFor([&] { return grab().changed(start, widget) > area / 10; }, 30))
            << "nothing changed at " << widget.origin.x << "," << widget.origin.y;
    }

    EXPECT_EQ(program_.stop(), 0);
}
