#pragma once

#include <string>
#include <vector>

#include "Assets.h"
#include "Canvas.h"
#include "SceneRenderer.h"

namespace engine {
class Scene;
}

namespace desktop {

// One thing a person would trip over on a screen: which screen, which widget (its path from the
// layout's root, as a script names it), which check and the figure that fails it.
struct ScreenFinding {
    std::string screen;
    std::string path;
    std::string check;   // "contrast", "off-window", "guide-hole", "overlap"
    std::string figure;  // what was measured, against what it must be
    // "<screen> <path>: <check> <figure>", one line.
    std::string line() const;
};

// Looks at the running scene as it is drawn and reports:
// - "contrast": a shown text whose letters have less than 4.5:1 contrast against what lies
//   behind it (the median colour of its box in the same frame drawn without the texts);
// - "off-window": a widget that takes touches and lies partly outside the window;
// - "guide-hole": a guide step whose target's centre is not in the step's hole, or lies under
//   the hint box or the master's box;
// - "overlap": two shown texts of one screen that overlap.
// A text counts as shown where its letters change the picture (one under an opaque panel does
// not), and not under the guide's veil, which darkens on purpose what the player need not read.
// It reads the scene only.
class ScreenChecks {
public:
    static constexpr double kMinContrast = 4.5;

    explicit ScreenChecks(Assets& assets) : renderer_(assets) {}

    // `screen`: who a finding outside every screen layer is told for. `drawn`: the scene as
    // drawn already at one pixel a point on black, when the caller has it.
    std::vector<ScreenFinding> run(engine::Scene* scene, const std::string& screen,
                                   const Image* drawn = nullptr);

private:
    SceneRenderer renderer_;
    Canvas with_, without_;
};

// The contrast ratio of two colours (1 to 21), by their relative luminance.
double contrastRatio(Rgba a, Rgba b);

}  // namespace desktop
