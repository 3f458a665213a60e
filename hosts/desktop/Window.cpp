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
    const int w = std::max(1, int(std::lround(design.width * fit)));
    const int h = std::max(1, int(std::lround(design.height * fit)));
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    // The picture is finished in memory; the software renderer only copies it to the window.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        if (error) *error = SDL_GetError();
        return false;
    }
    return true;
}

unsigned Window::id() const {
    return window_ ? SDL_GetWindowID(window_) : 0;
}

void Window::outputSize(int& w, int& h) const {
    w = h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w <= 0 || h <= 0) {
        w = int(design_.width);
        h = int(design_.height);
    }
}

void Window::letterbox(int outW, int outH, float& scale, float& left, float& top) const {
    scale = std::max(1e-3f, std::min(float(outW) / design_.width, float(outH) / design_.height));
    left = (float(outW) - design_.width * scale) / 2;
    top = (float(outH) - design_.height * scale) / 2;
}

float Window::pixelScale() const {
    int w, h;
    outputSize(w, h);
    float scale, left, top;
    letterbox(w, h, scale, left, top);
    return scale;
}

int Window::canvasWidth() const {
    return std::max(1, int(std::lround(design_.width * pixelScale())));
}

int Window::canvasHeight() const {
    return std::max(1, int(std::lround(design_.height * pixelScale())));
}

void Window::present(const Image& canvas) {
    if (!renderer_ || canvas.empty()) return;
    if (!texture_ || textureWidth_ != canvas.width || textureHeight_ != canvas.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     canvas.width, canvas.height);
        textureWidth_ = canvas.width;
        textureHeight_ = canvas.height;
        if (!texture_) return;
    }
    SDL_UpdateTexture(texture_, nullptr, canvas.pixels.data(), canvas.width * 4);
    int w, h;
    outputSize(w, h);
    float scale, left, top;
    letterbox(w, h, scale, left, top);
    const SDL_Rect target{int(std::lround(left)), int(std::lround(top)), canvas.width,
                          canvas.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

Window::Placement Window::placement() const {
    int outW, outH, winW = 0, winH = 0;
    outputSize(outW, outH);
    if (window_) SDL_GetWindowSize(window_, &winW, &winH);
    Placement p;
    // Mouse positions are in window units, which differ from pixels on high-density screens.
    p.density = winW > 0 ? float(outW) / float(winW) : 1.0f;
    letterbox(outW, outH, p.scale, p.left, p.top);
    return p;
}

engine::Vec2 Window::toDesign(int x, int y) const {
    const Placement p = placement();
    return engine::Vec2((float(x) * p.density - p.left) / p.scale,
                        design_.height - (float(y) * p.density - p.top) / p.scale);
}

void Window::toWindowRect(const engine::Rect& design, int& x, int& y, int& w, int& h) const {
    const Placement p = placement();
    x = int((p.left + design.getMinX() * p.scale) / p.density);
    y = int((p.top + (design_.height - design.getMaxY()) * p.scale) / p.density);
    w = int(design.size.width * p.scale / p.density);
    h = int(design.size.height * p.scale / p.density);
}

}  // namespace desktop
