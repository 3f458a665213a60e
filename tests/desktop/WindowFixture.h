#pragma once

// The real window under a virtual X server: the program is started as a player would start it,
// clicked with the X test extension and looked at through the X server's own pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "VirtualDisplay.h"
#include "support/TestEnv.h"
#include "ui/LayoutReader.h"
#include "ui/Widget.h"

// Last: Xlib's macros (None, Bool, Status) would change the names above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace desktop::test {

inline constexpr int kDesignWidth = 640, kDesignHeight = 960;

struct Pixel {
    int r = 0, g = 0, b = 0;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Pixel& o) const { return !(*this == o); }
};

// A picture of the window as the X server has it.
struct Grab {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    // Black outside the picture (or when the grab failed).
    Pixel at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return Pixel{};
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    // Pixels of the design rectangle (y up, as in the layouts) that differ from `other`.
    int changed(const Grab& other, const engine::Rect& design) const {
        int count = 0;
        for (int y = int(design.getMinY()); y < int(design.getMaxY()); ++y)
            for (int x = int(design.getMinX()); x < int(design.getMaxX()); ++x)
                count += at(x, kDesignHeight - 1 - y) != other.at(x, kDesignHeight - 1 - y);
        return count;
    }
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // Tall enough for the window at one pixel per design point.
        ASSERT_TRUE(display_.start(1024, 1400, &error)) << error;
        // A window that goes away while it is looked at (SDL's own helper windows) is no error
        // of the test; Xlib's default handler would end the process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        x_ = XOpenDisplay(display_.name().c_str());
        ASSERT_NE(x_, nullptr) << "cannot connect to " << display_.name();
        int event, error_, major, minor;
        ASSERT_TRUE(XTestQueryExtension(x_, &event, &error_, &major, &minor));
        // Every top-level window that is mapped is told (mappedSinceLaunch).
        XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    }
    static void TearDownTestSuite() {
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
        display_.stop();
    }
    void TearDown() override { program_.stop(); }

    // Starts tova-desktop with `args` and waits for its window.
    void launch(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
        std::vector<std::string> command = {std::string(TOVA_BINARY_DIR) +
                                            "/hosts/desktop/tova-desktop"};
        command.insert(command.end(), args.begin(), args.end());
        env.push_back("DISPLAY=" + display_.name());
        // The window's process loads the X, D-Bus and input-method libraries, whose one-time
        // allocations LeakSanitizer reports once SDL has unloaded them (no frames to suppress by
        // name). Our own code's leaks are checked in this process by the renderer tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("TOVA_WRITABLE_PATH=" + tova::test::TestEnv::makeDir("window-writable"));
        env.push_back("TOVA_RESOURCE_DIR=" + tova::test::TestEnv::packedResources());
        log_ = tova::test::TestEnv::scratch() + "window.log";
        mappedSinceLaunch();  // what earlier programs mapped is not this one's
        std::string error;
        ASSERT_TRUE(program_.start(command, env, log_, &error)) << error;
        ASSERT_TRUE(waitFor([&] { return (window_ = findWindow()) != 0; }, 30))
            << "no window appeared; its log:\n"
            << tova::test::readFile(log_);
        XWindowAttributes attributes;
        XGetWindowAttributes(x_, window_, &attributes);
        EXPECT_EQ(attributes.width, kDesignWidth);
        EXPECT_EQ(attributes.height, kDesignHeight);
    }

    // The top-level windows mapped since the last call (or the launch), in order.
    std::vector<::Window> mappedSinceLaunch() const {
        XSync(x_, False);
        std::vector<::Window> mapped;
        XEvent event;
        while (XPending(x_)) {
            XNextEvent(x_, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(x_))
                mapped.push_back(event.xmap.window);
        }
        return mapped;
    }

    // Waits for the program to print `line` (a line of its own) on its standard output.
    bool waitForLine(const std::string& line, double seconds) const {
        return waitFor(
            [&] {
                const std::string printed = "\n" + tova::test::readFile(log_);
                return printed.find("\n" + line + "\n") != std::string::npos;
            },
            seconds);
    }

    static bool waitFor(const std::function<bool()>& condition, double seconds) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // The shown top-level window whose owner is our program (SDL has hidden helpers of its own).
    ::Window findWindow() const {
        const Atom pidAtom = XInternAtom(x_, "_NET_WM_PID", True);
        if (pidAtom == None) return 0;
        ::Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) return 0;
        ::Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(x_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                data && items == 1) {
                XWindowAttributes attributes;
                if (pid_t(*reinterpret_cast<unsigned long*>(data)) == program_.pid() &&
                    XGetWindowAttributes(x_, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (data) XFree(data);
        }
        if (children) XFree(children);
        return found;
    }

    Grab grab() const {
        Grab g;
        XWindowAttributes attributes;
        XGetWindowAttributes(x_, window_, &attributes);
        XImage* image = XGetImage(x_, window_, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (!image) return g;
        g.width = attributes.width;
        g.height = attributes.height;
        g.pixels.resize(size_t(g.width) * size_t(g.height));
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                g.pixels[size_t(y) * size_t(g.width) + size_t(x)] =
                    Pixel{int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
            }
        XDestroyImage(image);
        return g;
    }

    // Presses the left button at a design point (y up), or releases it.
    void mouse(engine::Vec2 design, bool down) const {
        int rootX = 0, rootY = 0;
        ::Window child;
        XTranslateCoordinates(x_, window_, DefaultRootWindow(x_), int(design.x),
                              kDesignHeight - int(design.y), &rootX, &rootY, &child);
        XTestFakeMotionEvent(x_, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(x_, 1, down ? True : False, CurrentTime);
        XSync(x_, False);
    }
    // Presses and releases the keys of `text` (letters, digits, "\x1b" for Escape and "\r" for
    // Return).
    void type(const std::string& text) const {
        for (char c : text) {
            const KeySym symbol = c == '\x1b' ? XK_Escape
                                  : c == '\r' ? XK_Return
                                              : XStringToKeysym(std::string(1, c).c_str());
            const KeyCode code = XKeysymToKeycode(x_, symbol);
            if (!code) continue;
            XTestFakeKeyEvent(x_, code, True, CurrentTime);
            XTestFakeKeyEvent(x_, code, False, CurrentTime);
            XSync(x_, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    void click(engine::Vec2 design) const {
        mouse(design, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        mouse(design, false);
    }

    // Where a layout's widget lies in design points, read from the content as the game reads it.
    static engine::Rect widgetRect(const std::string& layout, const std::string& name) {
        engine::Widget* root = engine::LayoutReader::getInstance()->widgetFromFile(layout);
        engine::Widget* widget = root ? engine::Widget::findWidget(root, name) : nullptr;
        return widget ? widget->getWorldBoundingBox() : engine::Rect();
    }

    static inline desktop::VirtualDisplay display_;
    static inline Display* x_ = nullptr;
    desktop::ChildProcess program_;
    ::Window window_ = 0;
    std::string log_;
};

}  // namespace desktop::test
