#pragma once

// How a journey names a widget: a path of parts from the running scene's touch groups
// (journeys/README.md). Main thread only.

#include <string>

namespace engine {
class Widget;
}  // namespace engine

namespace player {

// What a label, a text field, a button's title or a label atlas reads, or the name of an
// image's picture ("yishenqing.png"); false for any other widget.
bool shownText(const engine::Widget* widget, std::string& text);

// The widget at `path`: each part is searched depth first under the widget found before it (the
// first part over the touch groups, topmost first). A part NAME matches the name the screen gave
// a widget or the name its layout gave it (a list row's button renamed to the player's id is
// still its layout's "Button_canzhan"); NAME[TEXT] matches such a widget only when it, or a
// widget under it, shows exactly TEXT (the row of a player by the name it shows). A part #N is
// the N-th widget child (from 1, in drawing order) of the widget the parts before it found (the
// cards of a picker, which carry no name a script could know). Null when a part finds nothing.
engine::Widget* findByPath(const std::string& path);

}  // namespace player
