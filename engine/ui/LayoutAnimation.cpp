/*
 * Plays the key frame animations that come with a layout file on the widgets built from it.
 * addAnimations() keeps one LayoutAnimation per animation under the layout's bare file name, and
 * play() runs one KeyFrameAction for each track whose widget it finds. Control comes back through
 * KeyFrameAction::stop() and trackStopped(), which lets go of the widget and makes the end call
 * once no track is left running. The links back are plain pointers: owner_ is cleared when an
 * animation lets go of its tracks, and root_ by forgetRoot() or releaseSet(), after which play()
 * starts nothing.
 */
#include "ui/LayoutAnimation.h"

#include <algorithm>
#include <cmath>

#include "actions/InstantActions.h"
#include "actions/IntervalActions.h"
#include "ui/Widget.h"

namespace engine {

namespace {

// "a/b" finds a under the root, then b under a; "." is the root itself.
Widget* findByPath(Widget* root, const std::string& path) {
    if (path == ".") return root;
    Widget* current = root;
    size_t start = 0;
    // For "panel/title" the parts are "panel" (slash at 5) and "title" (start at 6). The test is
    // <= so that "panel/" still makes a second pass: its empty part gives null instead of the
    // panel. An empty path gives null too.
    while (current && start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        current = part.empty() ? nullptr : current->getChildByName(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return current;
}

void apply(Node* node, AnimatedProperty property, float a, float b) {
    switch (property) {
        case AnimatedProperty::Position:
            node->setPosition(Vec2(a, b));
            break;
        case AnimatedProperty::Scale:
            node->setScaleX(a);
            node->setScaleY(b);
            break;
        case AnimatedProperty::Rotation:
            node->setRotation(a);
            break;
        case AnimatedProperty::Opacity:
            // Clamped before the cast, because a value outside 0 to 255 does not fit the byte;
            // 127.6 becomes 128 and 300 becomes 255.
            node->setOpacity(static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 255.0f))));
            break;
        case AnimatedProperty::Visible:
            node->setVisible(a != 0);
            break;
    }
}

}  // namespace

KeyFrameAction* KeyFrameAction::create(std::shared_ptr<const LayoutAnimationData> animation,
                                       size_t track) {
    return createAutoreleased<KeyFrameAction>(std::move(animation), track);
}

bool KeyFrameAction::init(std::shared_ptr<const LayoutAnimationData> animation, size_t track) {
    // update() indexes the tracks without a check of its own, so a track number out of range has
    // to be refused here.
    if (!animation || track >= animation->tracks.size()) return false;
    if (!initWithDuration(animation->duration)) return false;
    animation_ = std::move(animation);
    track_ = track;
    return true;
}

void KeyFrameAction::update(float t) {
    Node* node = getTarget();
    if (!node) return;
    const AnimationTrack& track = animation_->tracks[track_];
    const std::vector<KeyFrame>& frames = track.frames;
    // At the end every track holds its last key frame, even one placed after the duration.
    const float time =
        t >= 1.0f ? std::max(animation_->duration, frames.back().time) : t * animation_->duration;
    if (time < frames.front().time) return;  // the layout's own value until the first key
    // Finds the first key strictly later than `time`, so of several keys at the same time the last
    // one counts. The early return above guarantees at least one key at or before `time`, which
    // makes `next - 1` valid.
    auto next = std::upper_bound(frames.begin(), frames.end(), time,
                                 [](float value, const KeyFrame& f) { return value < f.time; });
    const KeyFrame& before = *(next - 1);
    // Visibility has no halfway value: it holds the earlier key until the next one is reached.
    // Past the last key the other properties hold in the same way.
    if (next == frames.end() || track.property == AnimatedProperty::Visible) {
        apply(node, track.property, before.a, before.b);
        return;
    }
    const float span = next->time - before.time;
    // With a duration of 2, keys a = 10 at 0.5 and a = 30 at 1.5, t = 0.5 gives time 1.0, k = 0.5
    // and a = 20.
    const float k = span > 0 ? (time - before.time) / span : 1.0f;
    apply(node, track.property, before.a + (next->a - before.a) * k,
          before.b + (next->b - before.b) * k);
}

void KeyFrameAction::stop() {
    // The owner is taken out first, so one run reports its stop at most once. Whether the end was
    // reached and on which node are read before the base class stops the action.
    LayoutAnimation* owner = owner_;
    owner_ = nullptr;
    const bool reachedEnd = isDone();
    Node* target = getTarget();
    ActionInterval::stop();
    if (!owner) return;
    // The end of the animation may call game code, which may remove the widget's layer.
    if (reachedEnd && target) {
        AncestorHold hold(target);
        owner->trackStopped(this, reachedEnd);
    } else {
        owner->trackStopped(this, reachedEnd);
    }
}

LayoutAnimation::~LayoutAnimation() {
    releaseTracks();
}

bool LayoutAnimation::init(std::shared_ptr<const LayoutAnimationData> data) {
    if (!data) return false;
    data_ = std::move(data);
    return true;
}

void LayoutAnimation::trackStopped(KeyFrameAction* action, bool reachedEnd) {
    for (Track& track : tracks_) {
        // An entry without a node has already been reported. Its action stays retained in tracks_
        // until releaseTracks().
        if (track.action != action || !track.node) continue;
        // Stops come from inside the node's own calls (clean-up, stop all actions): let go of it
        // at the end of the frame, not under its feet.
        track.node->autorelease();
        track.node = nullptr;
    }
    // A track cut short (its widget cleaned up, its actions stopped) means no end to report.
    if (!reachedEnd) whenEnded_ = nullptr;
    // With three tracks, the first two stops still find another one playing and return; the third
    // makes the call. Swapping whenEnded_ out beforehand means it runs once, and a play() inside
    // it can set a new one.
    if (!whenEnded_ || isPlaying()) return;
    std::function<void()> whenEnded;
    whenEnded.swap(whenEnded_);
    // The call may play this animation again or release it (a purge).
    retain();
    whenEnded();
    release();
}

void LayoutAnimation::releaseTracks() {
    // The timer's callback captures this animation as a plain pointer, so the timer must be
    // stopped before the animation is gone. Tracks need no stopping, as clearing owner_ cuts their
    // link.
    if (Action* timer = endTimer_) {
        endTimer_ = nullptr;
        if (Node* target = timer->getTarget()) target->stopAction(timer);
        timer->release();
    }
    std::vector<Track> tracks;
    tracks.swap(tracks_);
    for (Track& track : tracks) {
        track.action->owner_ = nullptr;  // a track still running carries on alone
        track.action->release();
        if (track.node) track.node->release();
    }
}

void LayoutAnimation::play() {
    play(nullptr);
}

void LayoutAnimation::play(std::function<void()> whenEnded) {
    // Has to come before whenEnded_ is set, because stop() clears it. The end call of an
    // interrupted run is dropped here.
    stop();
    whenEnded_ = std::move(whenEnded);
    if (!root_) {
        whenEnded_ = nullptr;
        return;
    }
    for (size_t i = 0; i < data_->tracks.size(); ++i) {
        Widget* node = findByPath(root_, data_->tracks[i].node);
        if (!node) continue;
        KeyFrameAction* action = KeyFrameAction::create(data_, i);
        // One reference each for the entry in tracks_; a widget with two tracks is retained twice
        // and released twice. Owner and entry are in place before runAction(), since
        // trackStopped() finds the track by its action.
        action->retain();
        node->retain();
        action->owner_ = this;
        tracks_.push_back(Track{action, node});
        node->runAction(action);
    }
    // Without an end call there is nothing to time, so an animation that found no widget simply
    // does not play.
    if (tracks_.empty() && whenEnded_) playWithoutTracks();
}

void LayoutAnimation::playWithoutTracks() {
    // Frame for frame what a track would do: it is an interval action of the same length.
    endTimer_ = Sequence::create({DelayTime::create(data_->duration), CallFunc::create([this] {
                                      std::function<void()> whenEnded;
                                      whenEnded.swap(whenEnded_);
                                      // The callback may drop the last other reference to this
                                      // animation, so it holds one itself for the length of the
                                      // call.
                                      retain();
                                      if (whenEnded) whenEnded();
                                      release();
                                  })});
    endTimer_->retain();
    root_->runAction(endTimer_);
}

void LayoutAnimation::stop() {
    // Stopping a track comes back through trackStopped(), which lets go of its node.
    whenEnded_ = nullptr;
    // Works on a copy, because each stopAction() may lead to trackStopped(), which sets the node
    // to null in tracks_. Tracks that have already ended have no node and are skipped.
    const std::vector<Track> tracks = tracks_;
    for (const Track& track : tracks)
        if (track.node) track.node->stopAction(track.action);
    releaseTracks();
}

bool LayoutAnimation::isPlaying() const {
    if (endTimer_ && endTimer_->getTarget()) return true;
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [](const Track& track) { return track.node != nullptr; });
}

LayoutAnimationManager* LayoutAnimationManager::getInstance() {
    static LayoutAnimationManager* manager = new LayoutAnimationManager();
    return manager;
}

std::string LayoutAnimationManager::setNameFor(const std::string& layoutFile) {
    // "ui/motaidialog.csb" and "motaidialog.csb" both give "motaidialog.csb", so layouts of the
    // same file name in different folders share one set.
    const size_t slash = layoutFile.find_last_of('/');
    return slash == std::string::npos ? layoutFile : layoutFile.substr(slash + 1);
}

void LayoutAnimationManager::addAnimations(const std::string& layoutFile, Widget* root,
                                           const std::vector<LayoutAnimationData>& animations) {
    const std::string name = setNameFor(layoutFile);
    // Comes before the empty check, so loading a layout that no longer has animations also removes
    // the old set.
    releaseAnimations(name);
    if (animations.empty()) return;
    Set& set = sets_[name];
    set.root = root;
    if (root) root->setLayoutRoot(true);
    for (const auto& data : animations) {
        // The reference that comes with new belongs to the set; releaseSet() gives it back.
        auto* animation = new LayoutAnimation();
        animation->init(std::make_shared<const LayoutAnimationData>(data));
        animation->root_ = root;
        set.animations.push_back(animation);
    }
}

LayoutAnimation* LayoutAnimationManager::getAnimation(const std::string& layoutFile,
                                                      const std::string& name) const {
    auto it = sets_.find(setNameFor(layoutFile));
    if (it == sets_.end()) return nullptr;
    // If two animations have the same name, the first in the document is found.
    for (LayoutAnimation* animation : it->second.animations)
        if (animation->getName() == name) return animation;
    return nullptr;
}

LayoutAnimation* LayoutAnimationManager::playAnimation(const std::string& layoutFile,
                                                       const std::string& name) {
    return playAnimation(layoutFile, name, nullptr);
}

LayoutAnimation* LayoutAnimationManager::playAnimation(const std::string& layoutFile,
                                                       const std::string& name,
                                                       std::function<void()> whenEnded) {
    LayoutAnimation* animation = getAnimation(layoutFile, name);
    if (animation) animation->play(std::move(whenEnded));
    return animation;
}

void LayoutAnimationManager::releaseSet(Set& set) {
    for (LayoutAnimation* animation : set.animations) {
        // Someone else may have retained the animation; without its root it can no longer start on
        // the old widgets.
        animation->root_ = nullptr;
        animation->release();
    }
    set.animations.clear();
}

void LayoutAnimationManager::releaseAnimations(const std::string& layoutFile) {
    auto it = sets_.find(setNameFor(layoutFile));
    if (it == sets_.end()) return;
    // The set leaves the map before its animations are released, so anything those releases set
    // off sees the map already up to date.
    Set set = std::move(it->second);
    sets_.erase(it);
    releaseSet(set);
}

void LayoutAnimationManager::purge() {
    std::map<std::string, Set> sets;
    sets.swap(sets_);
    for (auto& entry : sets) releaseSet(entry.second);
}

void LayoutAnimationManager::forgetRoot(Widget* root) {
    for (auto& entry : sets_) {
        if (entry.second.root != root) continue;
        // The set itself stays, so names and lengths can still be asked for after the widgets are
        // gone.
        entry.second.root = nullptr;
        for (LayoutAnimation* animation : entry.second.animations) animation->root_ = nullptr;
    }
}

}  // namespace engine
