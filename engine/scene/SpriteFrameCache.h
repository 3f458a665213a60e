#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "scene/TextureCache.h"

namespace engine {

// A named rectangle of a texture. The texture may be absent (its picture is missing): the frame
// still has its size, so layouts measure the same, and shows nothing.
class SpriteFrame : public Ref {
public:
    // `texture` may be null; the frame retains it otherwise.
    static SpriteFrame* create(Texture* texture, float x, float y, float width, float height);
    // A frame covering a whole texture (the game registers single pictures under a name).
    static SpriteFrame* createWithTexture(Texture* texture);

    Texture* getTexture() const { return texture_; }
    float getX() const { return x_; }
    float getY() const { return y_; }
    float getWidth() const { return width_; }
    float getHeight() const { return height_; }

    SpriteFrame() = default;
    ~SpriteFrame() override;
    bool init(Texture* texture, float x, float y, float width, float height);

private:
    Texture* texture_ = nullptr;
    float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

// Sprite frames by name, filled from sheet descriptions (see content/README-layouts.md) or one by
// one. Frame names are global: a later sheet naming the same frame replaces it.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();

    // Adds the frames of a sheet. `texturePath` overrides the picture the sheet names. A sheet
    // already loaded is not read again. False (with one log line) for a missing or malformed sheet.
    // A sheet's description is parsed once: one loaded again after its frames were dropped (each
    // screen drops what it alone used) is not parsed again until the search paths change.
    bool addSpriteFramesWithFile(const std::string& sheet, const std::string& texturePath = "");
    void removeSpriteFramesFromFile(const std::string& sheet);
    bool isSheetLoaded(const std::string& sheet) const { return sheets_.count(sheet) != 0; }

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    void removeSpriteFrameByName(const std::string& name);
    // Null when no frame has that name (nothing is reported: a missing picture shows nothing).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // Drops every frame that only this cache holds. A sheet that loses a frame counts as not
    // loaded, so reading it again brings the frame back.
    void removeUnusedSpriteFrames();
    void removeSpriteFrames();
    size_t getFrameCount() const { return frames_.size(); }

private:
    struct Sheet {
        std::string texture;  // the picture it names, or the one beside it
        struct Frame {
            std::string name;
            float rect[4];
        };
        std::vector<Frame> frames;
    };
    // The sheet's parsed description, or null after one log line.
    const Sheet* parsedSheet(const std::string& sheet);
    void dropFrame(const std::string& name);

    std::map<std::string, Sheet> parsed_;
    unsigned searchPathChanges_ = 0;  // as FileUtils counted them when parsed_ was filled

    std::map<std::string, SpriteFrame*> frames_;              // each retained once by the cache
    std::map<std::string, std::vector<std::string>> sheets_;  // sheet -> frame names it added
};

}  // namespace engine
