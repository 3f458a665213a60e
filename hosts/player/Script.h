#pragma once

// A journey script: plain text, one step per line (journeys/README.md describes the steps).

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace player {

struct Step {
    enum class Kind {
        WaitScene,         // wait scene NAME [LIMIT]
        WaitLayer,         // wait layer NAME [LIMIT]
        WaitNotification,  // wait notification NAME [LIMIT]
        WaitPopup,         // wait popup [LIMIT]
        WaitWidget,        // wait widget PATH [LIMIT]
        WaitTouchable,     // wait touchable PATH [LIMIT]
        WaitGuide,         // wait guide STEP|end [LIMIT]
        WaitHidden,        // wait hidden PATH [LIMIT]
        WaitReal,          // wait real SECONDS (the game at real speed)
        Tap,               // tap PATH
        Type,              // type PATH TEXT
        Drag,              // drag PATH X,Y | drag PATH PATH
        StepClock,         // step SECONDS
        Check,             // check PATH TEXT
        CheckPopup,        // check popup TEXT
        CheckPicture,      // check picture PATH NAME
        CheckMusic,        // check music on|off
        CheckHidden,       // check hidden PATH
        CheckTouchable,    // check touchable PATH
        CheckUntouchable,  // check untouchable PATH
        CheckBar,          // check bar PATH PERCENT
        Back,              // back (the phone's back key)
        ExpectPopup,       // expect popup TEXT (of the next action)
        ExpectRefusal,     // expect refusal (of the next action)
        Fight,             // fight [hard] ZHANG JIE GUAN | fight [hard] next (through the requests)
        Figures,           // figures
        Say,               // say TEXT
        Shot,              // shot NAME (a picture of the window where a host draws one)
        Battle,            // battle [LIMIT] (the battle screen played in the player's stead)
        Talk,              // talk [LIMIT] (the shown conversation tapped through)
        Look,              // look PATH (what the widget and its named children show)
        Payment,           // payment pay|cancel|fail|late|twice (the channel SDK stand-in's)
    };
    Kind kind = Kind::Say;
    std::string target;  // the name, path or step number
    std::string text;    // typed or checked text, the drag's destination, what to say
    double limit = 0;    // seconds of virtual time for the waits and the clock step (of wall
                         // time for "wait real"), the percent of "check bar"
    int line = 0;        // in the file, for messages
    std::string file;    // the script the line is in (an included one names its own)
    std::string source;  // the line as written (after substitution)
};

struct Script {
    std::string name;
    std::vector<Step> steps;

    // The text of the script an "include NAME" line names; false with the reason in `why`.
    using Includes =
        std::function<bool(const std::string& name, std::string& text, std::string& why)>;

    // Parses `text`; ${KEY} is replaced by `values`' entry for KEY first, and "include NAME"
    // by the steps of the script `includes` reads (with the same values). False with the file
    // line and the reason in `error` on the first line it cannot read (an unknown step, a missing
    // argument, a limit that is not a positive number, an unknown ${KEY}, an include that cannot
    // be read or that includes itself, an expectation that no action follows).
    static bool parse(const std::string& name, const std::string& text,
                      const std::map<std::string, std::string>& values, Script& script,
                      std::string& error, const Includes& includes = {});
    // Reads and parses a file, named by its stem; includes are read beside it (NAME.txt).
    static bool load(const std::string& path, const std::map<std::string, std::string>& values,
                     Script& script, std::string& error);
};

// The default limit of a wait, in virtual seconds.
constexpr double kDefaultWait = 30;
// The default limit of a battle: most of the game's stages end in a few minutes.
constexpr double kDefaultBattle = 300;
// How far a bar may be from the percent a "check bar" step names, in percent.
constexpr double kBarTolerance = 1;

}  // namespace player
