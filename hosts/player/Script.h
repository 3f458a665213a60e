#pragma once

// A journey script: plain text, one step per line (journeys/README.md describes the steps).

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
        WaitGuide,         // wait guide STEP [LIMIT]
        Tap,               // tap PATH
        Type,              // type PATH TEXT
        Drag,              // drag PATH X,Y | drag PATH PATH
        StepClock,         // step SECONDS
        Check,             // check PATH TEXT
        CheckPopup,        // check popup TEXT
        Fight,             // fight ZHANG JIE GUAN | fight next (through the request builders)
        Figures,           // figures
        Say,               // say TEXT
        Shot,              // shot NAME (a picture of the window where a host draws one)
        Look,              // look PATH (what the widget and its named children show)
    };
    Kind kind = Kind::Say;
    std::string target;  // the name, path or step number
    std::string text;    // typed or checked text, the drag's destination, what to say
    double limit = 0;    // seconds of virtual time for the waits and the clock step
    int line = 0;        // in the file, for messages
    std::string source;  // the line as written (after substitution)
};

struct Script {
    std::string name;
    std::vector<Step> steps;

    // Parses `text`; ${KEY} is replaced by `values`' entry for KEY first. False with the file
    // line and the reason in `error` on the first line it cannot read (an unknown step, a missing
    // argument, a limit that is not a positive number, an unknown ${KEY}).
    static bool parse(const std::string& name, const std::string& text,
                      const std::map<std::string, std::string>& values, Script& script,
                      std::string& error);
    // Reads and parses a file.
    static bool load(const std::string& path, const std::map<std::string, std::string>& values,
                     Script& script, std::string& error);
};

// The default limit of a wait, in virtual seconds.
constexpr double kDefaultWait = 30;

}  // namespace player
