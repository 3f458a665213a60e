/*
 * Opens the game's SDL window and shows finished canvases in it, converting between three
 * coordinate systems: design points with y up, and drawable pixels and window units with y down.
 * Placement::fit() computes the scale, bars and density, from which the conversions and the canvas
 * size derive. Window works the placement out again on each call, so a resize needs no event
 * handling here. open() must succeed before present() draws anything.
 */
#include "Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace desktop {

Window::~Window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool Window::open(const std::string& title, engine::Size design, std::string* error) {
    design_ = design;
    // Written as !(x > 0) so that NaN is refused as well.
    if (!(design.width > 0) || !(design.height > 0)) {
        if (error) *error = "the design area is empty";
        return false;
    }
    // Fit the display's usable area, never larger than one pixel per point.
    float fit = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        fit = std::min({1.0f, float(usable.w) * 0.95f / design.width,
                        float(usable.h) * 0.92f / design.height});
    // A 640x960 design on a usable area of 1920x1040 gets fit = 956.8 / 960, about 0.997, and
    // opens at 638x957.
    const int w = std::max(1, int(std::lround(design.width * fit)));
    const int h = std::max(1, int(std::lround(design.height * fit)));
    // Hidden until its renderer is made: SDL may back a software renderer's surface with a GL
    // texture, and a window that is not yet GL then gives way to a new one. Shown before that,
    // the first window flashes up and is gone, and whoever found it (a tester's tool, a window
    // manager's rule) holds a window that no longer exists.
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    // The picture is finished in memory; the software renderer only copies it to the window.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // On failure the hidden window stays in window_ for the destructor to free.
    if (!renderer_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    SDL_ShowWindow(window_);
    return true;
}

unsigned Window::id() const {
    return window_ ? SDL_GetWindowID(window_) : 0;
}

Placement Placement::fit(engine::Size design, int pixelWidth, int pixelHeight, int unitWidth,
                         int unitHeight) {
    Placement p;
    p.designHeight = design.height;
    // The defaults returned here have scale and density 1, so the conversions do not divide by
    // zero.
    if (!(design.width > 0) || !(design.height > 0) || pixelWidth <= 0 || pixelHeight <= 0)
        return p;
    // The floor keeps toDesign() from dividing by 0. For 640x960 in 1280x1280 pixels the scale is
    // min(2, 1.333) = 1.333, leaving bars of 213.3 pixels left and right and none above.
    p.scale = std::max(
        1e-3f, std::min(float(pixelWidth) / design.width, float(pixelHeight) / design.height));
    p.left = (float(pixelWidth) - design.width * p.scale) / 2;
    p.top = (float(pixelHeight) - design.height * p.scale) / 2;
    p.density = unitWidth > 0    ? float(pixelWidth) / float(unitWidth)
                : unitHeight > 0 ? float(pixelHeight) / float(unitHeight)
                                 : 1.0f;
    return p;
}

engine::Vec2 Placement::toDesign(int x, int y) const {
    // Units become pixels, the bar is taken off and the rest is divided by the scale. For a
    // 640x960 design in 640x640 units at density 2, the centre (320, 320) gives x = (640 - 213.3)
    // / 1.333 = 320 and y = 960 - 640 / 1.333 = 480.
    return engine::Vec2((float(x) * density - left) / scale,
                        designHeight - (float(y) * density - top) / scale);
}

void Placement::toWindow(const engine::Rect& design, int& x, int& y, int& w, int& h) const {
    x = int(std::lround((left + design.getMinX() * scale) / density));
    // With y up, the rectangle's top edge is its largest y.
    y = int(std::lround((top + (designHeight - design.getMaxY()) * scale) / density));
    w = int(std::lround(design.size.width * scale / density));
    h = int(std::lround(design.size.height * scale / density));
}

Placement Window::placement() const {
    int pixelW = 0, pixelH = 0, unitW = 0, unitH = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &pixelW, &pixelH);
    if (window_) SDL_GetWindowSize(window_, &unitW, &unitH);
    if (pixelW <= 0 || pixelH <= 0) {
        pixelW = unitW;
        pixelH = unitH;
    }
    return Placement::fit(design_, pixelW, pixelH, unitW, unitH);
}

float Window::pixelScale() const {
    return placement().scale;
}

int Window::canvasWidth() const {
    return std::max(1, int(std::lround(design_.width * pixelScale())));
}

int Window::canvasHeight() const {
    return std::max(1, int(std::lround(design_.height * pixelScale())));
}

void Window::present(const Image& canvas) {
    if (!renderer_ || canvas.empty()) return;
    // A texture has a fixed size, so a new one is needed when the canvas size changes; otherwise
    // it is reused.
    if (!texture_ || textureWidth_ != canvas.width || textureHeight_ != canvas.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     canvas.width, canvas.height);
        textureWidth_ = canvas.width;
        textureHeight_ = canvas.height;
        if (!texture_) return;
    }
    // The pitch is four bytes a pixel, with no padding between rows.
    SDL_UpdateTexture(texture_, nullptr, canvas.pixels.data(), canvas.width * 4);
    const Placement p = placement();
    // The target takes the canvas's own size, so its pixels are copied without scaling.
    const SDL_Rect target{int(std::lround(p.left)), int(std::lround(p.top)), canvas.width,
                          canvas.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

engine::Vec2 Window::toDesign(int x, int y) const {
    return placement().toDesign(x, y);
}

void Window::toWindowRect(const engine::Rect& design, int& x, int& y, int& w, int& h) const {
    placement().toWindow(design, x, y, w, h);
}

}  // namespace desktop
