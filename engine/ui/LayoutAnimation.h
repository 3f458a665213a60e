#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/Action.h"
#include "base/Ref.h"
#include "ui/LayoutAnimationData.h"

namespace engine {

class LayoutAnimation;
class Node;
class Widget;

// Drives one track of a layout animation on its node: an interval action as long as the whole
// animation, so it follows the engine's action timing and stops when the node is cleaned up.
class KeyFrameAction : public ActionInterval {
public:
    static KeyFrameAction* create(std::shared_ptr<const LayoutAnimationData> animation,
                                  size_t track);
    bool init(std::shared_ptr<const LayoutAnimationData> animation, size_t track);
    void update(float t) override;
    void stop() override;

private:
    friend class LayoutAnimation;
    std::shared_ptr<const LayoutAnimationData> animation_;
    size_t track_ = 0;
    LayoutAnimation* owner_ = nullptr;  // told when the track stops; cleared when it lets go
};

// A named animation of a loaded layout, bound to the widgets of the last load of that layout.
class LayoutAnimation : public Ref {
public:
    const std::string& getName() const { return data_->name; }
    // The animation's length in seconds (known even when its widgets are gone).
    float getTotalTime() const { return data_->duration; }
    // Starts the animation from the beginning on the widgets of the layout; tracks whose widget
    // cannot be found are skipped. Playing again restarts it.
    void play();
    // The same, and `whenEnded` runs once, in the frame in which the animation reaches its end
    // (after every track's last key frame is applied). It does not run when the animation is
    // stopped or played again before that, or when its widgets leave the scene (clean-up stops
    // them). Nothing runs when the layout's widgets are gone.
    void play(std::function<void()> whenEnded);
    void stop();
    // True from play() until the last track has finished (or was stopped).
    bool isPlaying() const;

    LayoutAnimation() = default;
    ~LayoutAnimation() override;
    bool init(std::shared_ptr<const LayoutAnimationData> data);

private:
    friend class LayoutAnimationManager;
    friend class KeyFrameAction;
    // A track that was played: its action and, while it runs, its widget. Both are retained, so a
    // widget cannot die under a running track (the engine drops the actions of a dying node
    // without stopping them).
    struct Track {
        KeyFrameAction* action = nullptr;
        Node* node = nullptr;
    };
    void trackStopped(KeyFrameAction* action, bool reachedEnd);
    void releaseTracks();
    // The end of an animation none of whose tracks found its widget: timed on the root alone.
    void playWithoutTracks();

    std::shared_ptr<const LayoutAnimationData> data_;
    Widget* root_ = nullptr;  // not retained: the manager forgets it when the root dies
    std::vector<Track> tracks_;
    std::function<void()> whenEnded_;
    Action* endTimer_ = nullptr;  // retained; runs on the root when no track plays
};

// The animations of every loaded layout, by the layout's file name without its folder
// ("motaidialog.csb"); a full layout path may be given instead and is reduced to that name.
class LayoutAnimationManager {
public:
    static LayoutAnimationManager* getInstance();

    // The reader registers a layout's animations after building it; a second load of the same
    // file rebinds them to the new widgets.
    void addAnimations(const std::string& layoutFile, Widget* root,
                       const std::vector<LayoutAnimationData>& animations);
    // Null when the layout or the animation is unknown. The pointer stays valid until the layout
    // is loaded again, its animations are released or the manager is purged; retain it to keep it
    // longer.
    LayoutAnimation* getAnimation(const std::string& layoutFile, const std::string& name) const;
    // Plays and returns the animation; null (and nothing plays) when it is unknown.
    LayoutAnimation* playAnimation(const std::string& layoutFile, const std::string& name);
    // The same, with a call when the animation reaches its end (see LayoutAnimation::play).
    // Unknown animations return null and never call.
    LayoutAnimation* playAnimation(const std::string& layoutFile, const std::string& name,
                                   std::function<void()> whenEnded);
    void releaseAnimations(const std::string& layoutFile);
    // Forgets every layout's animations; animations already playing run to their end.
    void purge();

    // Called by a layout root when it is destroyed.
    void forgetRoot(Widget* root);

    static std::string setNameFor(const std::string& layoutFile);

private:
    struct Set {
        Widget* root = nullptr;
        std::vector<LayoutAnimation*> animations;  // retained
    };
    void releaseSet(Set& set);

    std::map<std::string, Set> sets_;
};

}  // namespace engine
