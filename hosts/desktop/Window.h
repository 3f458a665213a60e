#pragma once

#include <string>

#include "Image.h"
#include "scene/Geometry.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace desktop {

// Where the design area lies in a window of `pixels` (its drawable size) shown as `units` window
// units (mouse coordinates; fewer than pixels on high-density screens): as large as fits, centred,
// with black bars along the other side when the aspects differ.
struct Placement {
    float scale = 1;          // pixels per design point
    float left = 0, top = 0;  // the bars, in pixels
    float density = 1;        // pixels per window unit
    float designHeight = 0;

    static Placement fit(engine::Size design, int pixelWidth, int pixelHeight, int unitWidth,
                         int unitHeight);
    // A window position in design points, y up.
    engine::Vec2 toDesign(int x, int y) const;
    // A design rectangle in window units: x, y of its top-left corner, width, height.
    void toWindow(const engine::Rect& design, int& x, int& y, int& w, int& h) const;
};

// The game's window: the design area's aspect, scaled to fit the display, letterboxed when the
// player resizes it to another aspect. It shows a canvas drawn at its pixel size and maps mouse
// positions back to design points.
class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // `design`: the design area in points. False (with the reason) when no window opens.
    bool open(const std::string& title, engine::Size design, std::string* error);

    // Canvas pixels per design point at the window's current size (never 0).
    float pixelScale() const;
    // The canvas size that fills the window at pixelScale().
    int canvasWidth() const;
    int canvasHeight() const;
    void present(const Image& canvas);
    // A window position (SDL's mouse coordinates) in design points, y up.
    engine::Vec2 toDesign(int x, int y) const;
    // A design rectangle in window coordinates (for the input method's candidate box).
    void toWindowRect(const engine::Rect& design, int& x, int& y, int& w, int& h) const;

    SDL_Window* handle() const { return window_; }
    unsigned id() const;

private:
    Placement placement() const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    engine::Size design_;
};

}  // namespace desktop
