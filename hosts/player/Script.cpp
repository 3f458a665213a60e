/*
 * Turns the text of a journey script into a flat list of steps, line by line, stopping at the
 * first line it cannot accept. load reads the file and supplies an include callback bound to its
 * folder; parse passes the text to parseSteps, which fills in the ${...} values, cuts the line
 * into words and builds a Step, calling itself at an include so that the included steps land in
 * place. Expectations are checked only once the list is complete, since the step after one may
 * come from another script. An error in a line travels up unchanged as "script:line: reason".
 */
#include "Script.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ChannelSdkStandIn.h"
#include "platform/FileUtils.h"

namespace player {

namespace {

// Replaces each ${key} in `line` in place, from left to right. With key "user" set to "ann", "type
// name ${user}" becomes "type name ann". An unclosed or unknown key stops the work with `error`
// set, and replacements already made stay in `line`.
bool substitute(std::string& line, const std::map<std::string, std::string>& values,
                std::string& error) {
    size_t at = 0;
    while ((at = line.find("${", at)) != std::string::npos) {
        const size_t end = line.find('}', at);
        if (end == std::string::npos) {
            error = "unclosed ${";
            return false;
        }
        const std::string key = line.substr(at + 2, end - at - 2);
        auto it = values.find(key);
        if (it == values.end()) {
            error = "no value for ${" + key + "}";
            return false;
        }
        line.replace(at, end - at + 1, it->second);
        // Resumes after the inserted value, so a value that itself contains "${" is taken
        // literally and cannot make the loop run for ever.
        at += it->second.size();
    }
    return true;
}

// A positive number (or 0 too, when `zero` allows it) below a million.
bool number(const std::string& text, double& value, bool zero = false) {
    // `value` is written only on success, so a caller may put a default in it first.
    if (text.empty()) return false;
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "5s" is refused at the "s". The range is tested by
    // negated comparisons because a NaN fails them all and is refused too; "inf" falls to the
    // upper bound.
    if (!end || *end != '\0' || !(read > 0 || (zero && read == 0)) || !(read < 1e6)) return false;
    value = read;
    return true;
}

// What an expectation waits for: the answer of the action on the next line.
bool isAction(Step::Kind kind) {
    return kind == Step::Kind::Tap || kind == Step::Kind::Type || kind == Step::Kind::Drag ||
           kind == Step::Kind::Back;
}

// The words of a line: the first `count` words, then the rest of the line (trimmed) as one.
std::vector<std::string> split(const std::string& line, size_t count) {
    std::vector<std::string> words;
    size_t at = 0;
    // Gives at most `count` + 1 entries. Callers that allow no extra words ask for enough room to
    // see one: "step 2 3" split with 3 has three entries where two are wanted, and is refused.
    // Blanks between words are dropped, so none of these first words is empty.
    while (words.size() < count) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return words;
        const size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return words;
        at = end;
    }
    // The rest keeps its inner blanks, which lets a text of several words arrive as one entry. If
    // only blanks are left, no entry is added, so "tap a" with trailing blanks still counts as two
    // words.
    at = line.find_first_not_of(" \t", at);
    if (at != std::string::npos) {
        std::string rest = line.substr(at);
        rest.erase(rest.find_last_not_of(" \t\r") + 1);
        words.push_back(rest);
    }
    return words;
}

// The steps of `text` appended to `steps`; `open` holds the scripts being read, outermost first,
// so that an include loop is refused instead of recursing for ever.
bool parseSteps(const std::string& name, const std::string& text,
                const std::map<std::string, std::string>& values, const Script::Includes& includes,
                std::vector<std::string>& open, std::vector<Step>& steps, std::string& error) {
    // The name stays on `open` while this script is being read, including during its nested
    // includes. A failure returns without removing it, which does no harm because the first error
    // ends the whole parse.
    open.push_back(name);
    std::istringstream lines(text);
    std::string line;
    int number_ = 0;
    auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(number_) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Comments are skipped before substitution, so a commented-out line may mention a ${key}
        // that has no value.
        if (first == std::string::npos || line[first] == '#') continue;
        std::string why;
        // Values go in before the line is split, so a value containing blanks becomes several
        // words, and a value can also supply a verb or a number.
        if (!substitute(line, values, why)) return fail(why);
        Step step;
        step.line = number_;
        step.file = name;
        step.source = line.substr(first);
        const std::vector<std::string> head = split(line, 1);
        const std::string& verb = head[0];
        if (verb == "wait") {
            // Four words and a rest, so that one word too many after "wait scene NAME LIMIT" shows
            // up as a fifth entry.
            const std::vector<std::string> w = split(line, 4);
            if (w.size() < 2) return fail("wait for what?");
            static const std::map<std::string, Step::Kind> kinds = {
                {"scene", Step::Kind::WaitScene},
                {"layer", Step::Kind::WaitLayer},
                {"notification", Step::Kind::WaitNotification},
                {"popup", Step::Kind::WaitPopup},
                {"widget", Step::Kind::WaitWidget},
                {"touchable", Step::Kind::WaitTouchable},
                {"guide", Step::Kind::WaitGuide},
                {"hidden", Step::Kind::WaitHidden},
                {"real", Step::Kind::WaitReal}};
            auto kind = kinds.find(w[1]);
            if (kind == kinds.end()) return fail("unknown wait \"" + w[1] + "\"");
            step.kind = kind->second;
            // Index of the optional limit: 3 in "wait scene NAME 20", but 2 in "wait popup 20",
            // which takes no name.
            size_t limitAt = 3;
            if (step.kind == Step::Kind::WaitReal) {
                if (w.size() != 3 || !number(w[2], step.limit))
                    return fail("wait real needs a positive number of seconds");
                // Stored here and the loop continued, because the code below would read the
                // seconds as a name and then set the default limit.
                steps.push_back(step);
                continue;
            }
            if (step.kind == Step::Kind::WaitPopup) {
                limitAt = 2;
            } else {
                if (w.size() < 3) return fail("wait " + w[1] + " needs a name");
                step.target = w[2];
            }
            // The step as the overlay tells it (digits only), or the guide's end.
            if (step.kind == Step::Kind::WaitGuide && step.target != "end" &&
                (step.target.size() > 2 ||
                 step.target.find_first_not_of("0123456789") != std::string::npos))
                return fail("wait guide needs a step number or \"end\"");
            // The default goes in first; number() overwrites it only when a valid limit is given.
            step.limit = kDefaultWait;
            if (w.size() > limitAt && !number(w[limitAt], step.limit))
                return fail("the limit \"" + w[limitAt] + "\" is not a positive number of seconds");
            if (w.size() > limitAt + 1) return fail("too many words");
        } else if (verb == "tap" || verb == "figures") {
            const std::vector<std::string> w = split(line, 2);
            step.kind = verb == "tap" ? Step::Kind::Tap : Step::Kind::Figures;
            if (step.kind == Step::Kind::Tap && w.size() != 2) return fail("tap needs one path");
            if (step.kind == Step::Kind::Figures && w.size() != 1) return fail("too many words");
            if (w.size() > 1) step.target = w[1];
        } else if (verb == "type" || verb == "check" || verb == "drag") {
            // Everything after the path is one text, so "type PATH two words" keeps its blank.
            // With no text, `type` and a plain `check` get an empty one.
            const std::vector<std::string> w = split(line, 2);
            if (w.size() < 2) return fail(verb + " needs a path");
            step.target = w[1];
            step.text = w.size() > 2 ? w[2] : "";
            if (verb == "type") step.kind = Step::Kind::Type;
            if (verb == "drag") step.kind = Step::Kind::Drag;
            if (verb == "check") {
                step.kind = step.target == "popup" ? Step::Kind::CheckPopup : Step::Kind::Check;
                // For `check`, the first word may be a keyword instead of a path. The line is then
                // split again with more words, and target and text are overwritten with what
                // follows the keyword. A widget whose whole path equals a keyword therefore cannot
                // be named by a plain check.
                if (step.target == "picture") {
                    const std::vector<std::string> p = split(line, 3);
                    if (p.size() != 4) return fail("check picture needs a path and a name");
                    step.kind = Step::Kind::CheckPicture;
                    step.target = p[2];
                    step.text = p[3];
                } else if (step.target == "hidden") {
                    const std::vector<std::string> p = split(line, 3);
                    if (p.size() != 3) return fail("check hidden needs one path");
                    step.kind = Step::Kind::CheckHidden;
                    step.target = p[2];
                    step.text.clear();
                } else if (step.target == "touchable" || step.target == "untouchable") {
                    const std::vector<std::string> p = split(line, 3);
                    if (p.size() != 3) return fail("check " + step.target + " needs one path");
                    step.kind = step.target == "touchable" ? Step::Kind::CheckTouchable
                                                           : Step::Kind::CheckUntouchable;
                    step.target = p[2];
                    step.text.clear();
                } else if (step.target == "bar") {
                    const std::vector<std::string> p = split(line, 4);
                    if (p.size() != 4) return fail("check bar needs a path and a percent");
                    std::string percent = p[3];
                    if (!percent.empty() && percent.back() == '%') percent.pop_back();
                    // For a bar, `limit` holds a percentage, not seconds: "75%" loses its sign and
                    // is stored as 75. Zero is allowed here, unlike for times, so that an empty
                    // bar can be checked.
                    if (!number(percent, step.limit, true) || step.limit > 100)
                        return fail("\"" + p[3] + "\" is not a percent from 0 to 100");
                    step.kind = Step::Kind::CheckBar;
                    step.target = p[2];
                    step.text.clear();
                } else if (step.target == "music") {
                    if (step.text != "on" && step.text != "off")
                        return fail("check music needs \"on\" or \"off\"");
                    step.kind = Step::Kind::CheckMusic;
                }
            }
            if (verb == "drag" && step.text.empty()) return fail("drag needs a destination");
        } else if (verb == "step") {
            const std::vector<std::string> w = split(line, 3);
            step.kind = Step::Kind::StepClock;
            if (w.size() != 2 || !number(w[1], step.limit))
                return fail("step needs a positive number of seconds");
        } else if (verb == "fight") {
            std::vector<std::string> w = split(line, 6);
            step.kind = Step::Kind::Fight;
            // "hard" first: a stage of the hard mode.
            if (w.size() > 1 && w[1] == "hard") {
                step.text = "hard";
                // Removing "hard" lets both modes share the count checks below: "fight hard 1 2 3"
                // shrinks from five words to four and gives target "1 2 3" with text "hard".
                w.erase(w.begin() + 1);
            }
            if (w.size() == 2 && w[1] == "next")
                step.target = "next";
            else if (w.size() == 4)
                step.target = w[1] + " " + w[2] + " " + w[3];
            else
                return fail("fight needs [hard] and a chapter, a section and a stage, or \"next\"");
        } else if (verb == "look") {
            const std::vector<std::string> w = split(line, 3);
            step.kind = Step::Kind::Look;
            if (w.size() != 2) return fail("look needs one path");
            step.target = w[1];
        } else if (verb == "shot") {
            const std::vector<std::string> w = split(line, 3);
            step.kind = Step::Kind::Shot;
            if (w.size() != 2) return fail("shot needs one name");
            step.target = w[1];
        } else if (verb == "battle" || verb == "talk") {
            const std::vector<std::string> w = split(line, 3);
            step.kind = verb == "battle" ? Step::Kind::Battle : Step::Kind::Talk;
            step.limit = verb == "battle" ? kDefaultBattle : kDefaultWait;
            if (w.size() > 2) return fail("too many words");
            if (w.size() == 2 && !number(w[1], step.limit))
                return fail("the limit \"" + w[1] + "\" is not a positive number of seconds");
        } else if (verb == "include") {
            const std::vector<std::string> w = split(line, 3);
            if (w.size() != 2) return fail("include needs one script name");
            if (!includes) return fail("this script cannot include others");
            // Only scripts still being read are compared. If a includes b and b includes a, `open`
            // is a, b and the second a is refused, while including b twice in a row from a is
            // fine.
            if (std::find(open.begin(), open.end(), w[1]) != open.end())
                return fail("\"" + w[1] + "\" includes itself");
            std::string included;
            if (!includes(w[1], included, why)) return fail(why);
            // The nested call has already set `error` with the included script's own name and
            // line, so it is passed on without going through fail().
            if (!parseSteps(w[1], included, values, includes, open, steps, error)) return false;
            // An include adds no step of its own; the steps it brought in are already in the list.
            continue;
        } else if (verb == "back") {
            if (split(line, 2).size() != 1) return fail("back takes no words");
            step.kind = Step::Kind::Back;
        } else if (verb == "expect") {
            const std::vector<std::string> w = split(line, 2);
            // The pop-up's text is required and may contain blanks, whereas "refusal" must stand
            // alone.
            if (w.size() == 3 && w[1] == "popup") {
                step.kind = Step::Kind::ExpectPopup;
                step.text = w[2];
            } else if (w.size() == 2 && w[1] == "refusal") {
                step.kind = Step::Kind::ExpectRefusal;
            } else {
                return fail("expect needs \"popup TEXT\" or \"refusal\"");
            }
        } else if (verb == "payment") {
            const std::vector<std::string> w = split(line, 3);
            // `mode` only serves to validate the word; the step keeps the name itself.
            tova::ChannelSdkStandIn::PaymentMode mode;
            if (w.size() != 2 || !tova::ChannelSdkStandIn::paymentModeNamed(w[1], mode))
                return fail("payment needs pay, cancel, fail, late or twice");
            step.kind = Step::Kind::Payment;
            step.target = w[1];
        } else if (verb == "say") {
            const std::vector<std::string> w = split(line, 1);
            step.kind = Step::Kind::Say;
            step.text = w.size() > 1 ? w[1] : "";
        } else {
            return fail("unknown step \"" + verb + "\"");
        }
        steps.push_back(step);
    }
    open.pop_back();
    return true;
}

}  // namespace

bool Script::parse(const std::string& name, const std::string& text,
                   const std::map<std::string, std::string>& values, Script& script,
                   std::string& error, const Includes& includes) {
    // Starts from an empty script, so nothing of an earlier parse survives. On failure `script`
    // may hold the steps read so far, so callers must go by the return value.
    script = Script();
    script.name = name;
    std::vector<std::string> open;
    if (!parseSteps(name, text, values, includes, open, script.steps, error)) return false;
    // An expectation is of the action on the very next step: anything between would let an
    // earlier pop-up or answer count for it.
    for (size_t i = 0; i < script.steps.size(); ++i) {
        const Step& step = script.steps[i];
        if (step.kind != Step::Kind::ExpectPopup && step.kind != Step::Kind::ExpectRefusal)
            continue;
        // The end of the list is tested first, which keeps the index in range. Two expectations in
        // a row are refused as well, since an expectation is not an action.
        if (i + 1 == script.steps.size() || !isAction(script.steps[i + 1].kind)) {
            error = step.file + ":" + std::to_string(step.line) +
                    ": an expectation needs a tap, type, drag or back on the next step";
            return false;
        }
    }
    return true;
}

bool Script::load(const std::string& path, const std::map<std::string, std::string>& values,
                  Script& script, std::string& error) {
    std::string text;
    if (!engine::FileUtils::readWholeFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.parent_path();
    // The folder is captured by value and stays that of the outermost script, which also fits
    // nested includes because all of them are neighbours. A reason put in `why` is reported at the
    // line of the include.
    const Includes beside = [folder](const std::string& neighbour, std::string& included,
                                     std::string& why) {
        // A name, not a path: scripts include their neighbours only.
        if (neighbour.find('/') != std::string::npos || neighbour.find('\\') != std::string::npos ||
            neighbour == "." || neighbour == "..") {
            why = "\"" + neighbour + "\" is not a script name";
            return false;
        }
        // The extension is added here, so scripts write "include login" for login.txt.
        const std::string at = (folder / (neighbour + ".txt")).string();
        if (engine::FileUtils::readWholeFile(at, included)) return true;
        why = "cannot read " + at;
        return false;
    };
    // The stem is used as the name so that it matches the form includes use: main.txt is on `open`
    // as "main", and an "include main" further down is recognised as a loop.
    return parse(file.stem().string(), text, values, script, error, beside);
}

}  // namespace player
