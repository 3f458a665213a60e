/*
 * Builds a widget tree from a JSON layout document. widgetFromFile() gets the parsed document from
 * load(), which keeps it for later calls, adds its sprite sheets, lets build() create the widgets
 * from the root down, and hands the animations to LayoutAnimationManager. Each widget's properties
 * go through one PropertyReader, first in readCommon() and then in readKind(). All these steps
 * share one error string: the first mistake stays in it and rejects the whole layout, which is
 * logged and returned as null. Unknown keys are just noted in the log.
 */
#include "ui/LayoutReader.h"

#include <algorithm>
#include <cmath>

#include "platform/FileUtils.h"
#include "platform/JsonFile.h"
#include "platform/Log.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutAnimation.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"

namespace engine {

namespace {

// Reads the properties of one widget object; the first type mistake is kept as the error. Every
// key asked for is remembered: those are the keys this widget's class knows.
class PropertyReader {
public:
    // Keeps references to the object and the error text, so both must outlive the reader; build()
    // creates it on the stack beside them.
    PropertyReader(const Json::Value& object, std::string where, std::string& error)
        : object_(object), where_(std::move(where)), error_(error) {}

    bool has(const char* key) {
        // The key is remembered even when the object lacks it, since the list describes the class
        // and not this one widget. The search avoids doubles, for example when scale() passes its
        // key on to pair(), which asks again.
        if (std::find(known_.begin(), known_.end(), key) == known_.end()) known_.push_back(key);
        return object_.isMember(key);
    }
    const std::vector<std::string>& known() const { return known_; }

    void fail(const char* key, const char* expected) {
        // Later mistakes are dropped, so the message names the first one in reading order, such
        // as: root > "ok": "tag" must be an integer.
        if (error_.empty()) error_ = where_ + ": \"" + key + "\" must be " + expected;
    }

    bool number(const char* key, float& out) {
        // In all these readers false means either absent or wrong, and `out` keeps its value in
        // both cases. Just the wrong case leaves an error, so callers can skip the setter on false
        // and leave the judgement to build().
        if (!has(key)) return false;
        const Json::Value& v = object_[key];
        if (!v.isNumeric() || !std::isfinite(v.asDouble())) {
            fail(key, "a number");
            return false;
        }
        out = v.asFloat();
        return true;
    }

    bool integer(const char* key, int& out) {
        if (!has(key)) return false;
        const Json::Value& v = object_[key];
        // JsonCpp also takes a whole real number here: 3.0 passes, while 3.5 and 3000000000, which
        // does not fit an int, are errors.
        if (!v.isInt()) {
            fail(key, "an integer");
            return false;
        }
        out = v.asInt();
        return true;
    }

    bool boolean(const char* key, bool& out) {
        if (!has(key)) return false;
        const Json::Value& v = object_[key];
        // Strict on purpose of the type: 1, 0 and "true" are errors, not flags.
        if (!v.isBool()) {
            fail(key, "true or false");
            return false;
        }
        out = v.asBool();
        return true;
    }

    bool text(const char* key, std::string& out) {
        if (!has(key)) return false;
        const Json::Value& v = object_[key];
        if (!v.isString()) {
            fail(key, "a text");
            return false;
        }
        out = v.asString();
        return true;
    }

    bool pair(const char* key, float& a, float& b) {
        if (!has(key)) return false;
        const Json::Value& v = object_[key];
        // The length is checked before the elements are looked at, and both numbers before either
        // output is written, so a bad pair leaves a and b untouched.
        if (!v.isArray() || v.size() != 2 || !v[0].isNumeric() || !v[1].isNumeric() ||
            !std::isfinite(v[0].asDouble()) || !std::isfinite(v[1].asDouble())) {
            fail(key, "a pair of numbers [a, b]");
            return false;
        }
        a = v[0].asFloat();
        b = v[1].asFloat();
        return true;
    }

    // A number for both axes, or [x, y].
    bool scale(const char* key, float& x, float& y) {
        if (!has(key)) return false;
        const Json::Value& v = object_[key];
        if (v.isNumeric() && std::isfinite(v.asDouble())) {
            // 1.5 gives x = y = 1.5, while [1, 2] goes through pair(), which makes its own
            // complaint about a bad array.
            x = y = v.asFloat();
            return true;
        }
        if (v.isArray()) return pair(key, x, y);
        fail(key, "a number or a pair of numbers [x, y]");
        return false;
    }

    bool vec2(const char* key, Vec2& out) { return pair(key, out.x, out.y); }

    bool size(const char* key, Size& out) {
        // Read into a local first, because pair() would already have written a negative size to
        // `out`. Zero is allowed: [0, 40] passes and [-1, 40] does not.
        Size s;
        if (!pair(key, s.width, s.height)) return false;
        if (s.width < 0 || s.height < 0) {
            fail(key, "a size [width, height] of numbers not below 0");
            return false;
        }
        out = s;
        return true;
    }

    bool byte(const char* key, uint8_t& out) {
        int value = 0;
        if (!integer(key, value)) return false;
        // Checked while still an int; cast straight to a byte, 256 would turn into 0 without a
        // word.
        if (value < 0 || value > 255) {
            fail(key, "an integer from 0 to 255");
            return false;
        }
        out = static_cast<uint8_t>(value);
        return true;
    }

    bool colour(const char* key, Color3B& out) {
        if (!has(key)) return false;
        const Json::Value& v = object_[key];
        bool good = v.isArray() && v.size() == 3;
        // `good` is part of the loop condition, so a value that is not a list of three is never
        // indexed, and the loop ends at the first component that is no integer from 0 to 255.
        for (Json::ArrayIndex i = 0; good && i < 3; ++i)
            good = v[i].isInt() && v[i].asInt() >= 0 && v[i].asInt() <= 255;
        if (!good) {
            fail(key, "a colour [r, g, b] of integers from 0 to 255");
            return false;
        }
        out = Color3B(uint8_t(v[0].asInt()), uint8_t(v[1].asInt()), uint8_t(v[2].asInt()));
        return true;
    }

    // {"file": name} or {"frame": name}; {} is no picture.
    bool texture(const char* key, std::string& name, TextureSource& source) {
        if (!has(key)) return false;
        const Json::Value& v = object_[key];
        // Callers reuse the same two variables for several pictures, so both are reset before
        // anything is read. For {} the result is true with an empty name: the caller still calls
        // its load function, which for an ImageView clears the picture.
        name.clear();
        source = TextureSource::File;
        if (v.isObject() && v.size() == 0) return true;
        // Exactly one member is accepted, so an object with both "file" and "frame" is an error
        // and no order of preference is needed.
        if (v.isObject() && v.size() == 1 && v.isMember("file") && v["file"].isString()) {
            name = v["file"].asString();
            return true;
        }
        if (v.isObject() && v.size() == 1 && v.isMember("frame") && v["frame"].isString()) {
            name = v["frame"].asString();
            source = TextureSource::Frame;
            return true;
        }
        fail(key, "a picture {\"file\": name} or {\"frame\": name}");
        return false;
    }

    template <class Enum>
    bool choice(const char* key, std::initializer_list<std::pair<const char*, Enum>> names,
                Enum& out, const char* expected) {
        // The comparison is exact, so "Left" does not match "left". `expected` is the list of
        // words shown in the error and has to be kept in step with `names` by hand.
        std::string value;
        if (!text(key, value)) return false;
        for (const auto& entry : names) {
            if (value == entry.first) {
                out = entry.second;
                return true;
            }
        }
        fail(key, expected);
        return false;
    }

private:
    const Json::Value& object_;
    std::string where_;
    std::string& error_;
    // Filled by has() and read by build() after both read functions have run; it also holds keys
    // the object does not contain.
    std::vector<std::string> known_;
};

void readCommon(Widget* widget, PropertyReader& p) {
    std::string text;
    int integer = 0;
    float number = 0;
    bool flag = false;
    Vec2 point;
    Size size;
    uint8_t byte = 0;
    Color3B colour;
    // Here and below a setter is called just for a key that is present and well formed; otherwise
    // the widget keeps what its constructor gave it.
    if (p.text("name", text)) {
        widget->setName(text);
        widget->setLayoutName(text);
    }
    if (p.integer("tag", integer)) widget->setTag(integer);
    if (p.vec2("anchor", point)) widget->setAnchorPoint(point);
    if (p.size("size", size)) widget->setSize(size);
    if (p.vec2("position", point)) widget->setPosition(point);
    float sx = 1, sy = 1;
    if (p.scale("scale", sx, sy)) {
        widget->setScaleX(sx);
        widget->setScaleY(sy);
    }
    if (p.number("rotation", number)) widget->setRotation(number);
    if (p.boolean("visible", flag)) widget->setVisible(flag);
    if (p.byte("opacity", byte)) widget->setOpacity(byte);
    if (p.colour("colour", colour)) widget->setColor(colour);
    if (p.integer("z", integer)) widget->setZOrder(integer);
    if (p.boolean("touchEnabled", flag)) widget->setTouchEnabled(flag);
    if (p.boolean("enabled", flag)) widget->setEnabled(flag);
    if (p.boolean("bright", flag)) widget->setBright(flag);
}

void readKind(Widget* widget, PropertyReader& p) {
    std::string text, name;
    TextureSource source = TextureSource::File;
    float number = 0;
    int integer = 0;
    bool flag = false;
    Size size;
    Color3B colour;
    uint8_t byte = 0;

    // The blocks are separate ifs and not a chain, so a class derived from another one listed here
    // reads the keys of both. The locals above are shared by all blocks, which works because a
    // setter runs after its own key was read into them.
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        if (p.boolean("clipping", flag)) layout->setClippingEnabled(flag);
        if (p.colour("backgroundColour", colour)) layout->setBackGroundColor(colour);
        if (p.byte("backgroundOpacity", byte)) layout->setBackGroundColorOpacity(byte);
        if (p.texture("backgroundImage", name, source)) layout->setBackGroundImage(name, source);
    }
    if (auto* view = dynamic_cast<ScrollView*>(widget)) {
        // This start value is not applied when the key is absent: choice() returns false and the
        // view keeps its own direction.
        ScrollDirection direction = ScrollDirection::Vertical;
        if (p.choice("direction",
                     {{"vertical", ScrollDirection::Vertical},
                      {"horizontal", ScrollDirection::Horizontal},
                      {"both", ScrollDirection::Both}},
                     direction, "vertical, horizontal or both"))
            view->setDirection(direction);
        if (p.size("innerSize", size)) view->setInnerContainerSize(size);
    }
    if (auto* list = dynamic_cast<ListView*>(widget)) {
        if (p.number("itemMargin", number)) list->setItemsMargin(number);
    }
    if (auto* image = dynamic_cast<ImageView*>(widget)) {
        if (p.texture("texture", name, source)) image->loadTexture(name, source);
    }
    if (auto* button = dynamic_cast<Button*>(widget)) {
        // Each picture has its own key and load call, so a button with just "normal" leaves the
        // other two as they were, and getShownPicture() falls back to the normal one.
        if (p.texture("normal", name, source)) button->loadTextureNormal(name, source);
        if (p.texture("pressed", name, source)) button->loadTexturePressed(name, source);
        if (p.texture("disabled", name, source)) button->loadTextureDisabled(name, source);
        if (p.text("title", text)) button->setTitleText(text);
        if (p.number("titleFontSize", number)) button->setTitleFontSize(number);
        if (p.colour("titleColour", colour)) button->setTitleColor(colour);
        if (p.integer("cardId", integer)) button->setCardId(integer);
        if (p.integer("cardSeq", integer)) button->setCardSeq(integer);
    }
    if (auto* label = dynamic_cast<Label*>(widget)) {
        if (p.text("fontName", text)) label->setFontName(text);
        if (p.number("fontSize", number)) label->setFontSize(number);
        if (p.text("text", text)) label->setText(text);
        TextHAlignment h = TextHAlignment::Left;
        if (p.choice("hAlign",
                     {{"left", TextHAlignment::Left},
                      {"center", TextHAlignment::Center},
                      {"right", TextHAlignment::Right}},
                     h, "left, center or right"))
            label->setTextHorizontalAlignment(h);
        TextVAlignment v = TextVAlignment::Top;
        if (p.choice("vAlign",
                     {{"top", TextVAlignment::Top},
                      {"center", TextVAlignment::Center},
                      {"bottom", TextVAlignment::Bottom}},
                     v, "top, center or bottom"))
            label->setTextVerticalAlignment(v);
    }
    if (auto* atlas = dynamic_cast<LabelAtlas*>(widget)) {
        std::string charMap, start = "0";
        float w = 0, h = 0;
        // setProperty() wants all five values at once, so the results are not checked and absent
        // keys count as an empty text, no map, a 0 by 0 cell and "0" as start character. `text` is
        // still empty here, as LabelAtlas derives directly from Widget. Text "123" with a 20 by 30
        // cell makes a widget of 60 by 30.
        p.text("text", text);
        p.text("charMap", charMap);
        p.number("itemWidth", w);
        p.number("itemHeight", h);
        p.text("startChar", start);
        atlas->setProperty(text, charMap, w, h, start);
    }
    if (auto* font = dynamic_cast<BitmapFontLabel*>(widget)) {
        if (p.text("font", name)) font->setFntFile(name);
        if (p.text("text", text)) font->setText(text);
    }
    if (auto* bar = dynamic_cast<LoadingBar*>(widget)) {
        if (p.texture("texture", name, source)) bar->loadTexture(name, source);
        if (p.integer("percent", integer)) bar->setPercent(integer);
        // The key is the same as for a ScrollView but the words differ: "vertical" is an error
        // here.
        LoadingBarDirection direction = LoadingBarDirection::Left;
        if (p.choice("direction",
                     {{"left", LoadingBarDirection::Left}, {"right", LoadingBarDirection::Right}},
                     direction, "left or right"))
            bar->setDirection(direction);
    }
    if (auto* slider = dynamic_cast<Slider*>(widget)) {
        if (p.texture("bar", name, source)) slider->loadBarTexture(name, source);
        if (p.texture("progressBar", name, source)) slider->loadProgressBarTexture(name, source);
        // The layout format has one ball picture; the other two names are passed empty.
        if (p.texture("ball", name, source)) slider->loadSlidBallTextures(name, "", "", source);
        if (p.integer("percent", integer)) slider->setPercent(integer);
    }
    if (auto* field = dynamic_cast<TextField*>(widget)) {
        if (p.text("fontName", text)) field->setFontName(text);
        if (p.number("fontSize", number)) field->setFontSize(number);
        if (p.text("placeholder", text)) field->setPlaceHolder(text);
        if (p.integer("maxLength", integer)) field->setMaxLength(integer);
        if (p.boolean("password", flag)) field->setPasswordEnabled(flag);
        // Set last, when the length limit and the password flag are already in place.
        if (p.text("text", text)) field->setText(text);
    }
}

// Builds a widget and its children; when `notes` is given, the keys no class property reads are
// noted there.
Widget* build(const Json::Value& object, const std::string& where, std::string& error,
              std::vector<std::string>* notes) {
    // Must come first: JsonCpp does not allow looking up a member by name in a number, text or
    // list.
    if (!object.isObject()) {
        error = where + ": a widget must be an object";
        return nullptr;
    }
    const Json::Value& className = object["class"];
    if (!className.isString()) {
        error = where + ": the widget has no \"class\"";
        return nullptr;
    }
    const std::string kind = className.asString();
    // The path grows by each named widget, as in: root > "panel" > "ok". A widget without a name
    // adds nothing, so its errors carry the path of its nearest named parent.
    const std::string here =
        object["name"].isString() ? where + " > \"" + object["name"].asString() + "\"" : where;
    // The cast gives null both when the factory returns null and when the object it made is not a
    // widget, so one message covers the two.
    auto* widget = dynamic_cast<Widget*>(ObjectFactory::getInstance()->createObject(kind));
    if (!widget) {
        error = here + ": unknown widget class \"" + kind + "\"";
        return nullptr;
    }
    widget->setClassName(kind);
    PropertyReader properties(object, here, error);
    readCommon(widget, properties);
    readKind(widget, properties);
    // One check covers both read functions. It looks at the text alone, so `error` must be empty
    // when build() is called, or a correct widget would be rejected as well.
    if (!error.empty()) return nullptr;
    if (notes) {
        std::vector<std::string> known = properties.known();
        // "class" and "children" are taken from the object directly and "comment" is read by
        // nobody, so the reader does not know them; without this line they would be noted as
        // unknown.
        known.insert(known.end(), {"class", "name", "children", "comment"});
        noteUnknownKeys(object, known, here, *notes);
    }

    const Json::Value& children = object["children"];
    // A missing list arrives as a JSON null, which is accepted; the loop below then has nothing to
    // go through.
    if (!children.isNull() && !children.isArray()) {
        error = here + ": \"children\" must be a list";
        return nullptr;
    }
    for (const Json::Value& child : children) {
        // Children are built and added in document order, depth first. One bad child makes every
        // level above return null, so a tree with gaps is never handed out.
        Widget* built = build(child, here, error, notes);
        if (!built) return nullptr;
        widget->addWidgetChild(built);
    }
    return widget;
}

}  // namespace

LayoutReader* LayoutReader::getInstance() {
    static LayoutReader* reader = new LayoutReader();
    return reader;
}

std::shared_ptr<const LayoutReader::Document> LayoutReader::load(const std::string& file,
                                                                 std::string& error) {
    const unsigned pathChanges = FileUtils::getInstance()->searchPathChanges();
    // After a change of the search paths the same name may lead to another file, so all kept
    // documents are dropped, not just the one asked for.
    if (pathChanges != searchPathChanges_) {
        documents_.clear();
        searchPathChanges_ = pathChanges;
    }
    auto known = documents_.find(file);
    if (known != documents_.end()) return known->second;
    auto document = std::make_shared<Document>();
    Json::Value json;
    if (!readJsonFile(file, json, error)) return nullptr;
    if (!json.isObject() || !json.isMember("root")) {
        error = "no \"root\" widget";
        return nullptr;
    }
    std::vector<std::string> notes;
    // Collected here and logged further down, once the rest of the document has been accepted; a
    // rejected document reports its error without these notes.
    noteUnknownKeys(json, {"root", "sheets", "animations", "comment"}, "document", notes);
    const Json::Value& sheets = json["sheets"];
    if (!sheets.isNull() && !sheets.isArray()) {
        error = "\"sheets\" must be a list of sheet names";
        return nullptr;
    }
    for (const Json::Value& sheet : sheets) {
        if (!sheet.isString()) {
            error = "\"sheets\" must be a list of sheet names";
            return nullptr;
        }
        document->sheets.push_back(sheet.asString());
    }
    if (!readLayoutAnimations(json["animations"], document->animations, error, &notes))
        return nullptr;
    for (const std::string& note : notes) log("layout %s: %s", file.c_str(), note.c_str());
    document->root = json["root"];
    // Reached after every check has passed, so a rejected file is not kept and is read afresh on
    // the next call. The contents of "root" are not checked here; build() does that.
    documents_[file] = document;
    return document;
}

Widget* LayoutReader::widgetFromFile(const std::string& file) {
    std::string error;
    std::shared_ptr<const Document> document = load(file, error);
    Widget* root = nullptr;
    if (document) {
        FileUtils* files = FileUtils::getInstance();
        // Sheets are added before build(), because widgets load their {"frame": name} pictures
        // while their properties are read. This runs on every call, also for a document that was
        // already kept.
        for (const std::string& sheet : document->sheets) {
            // A sheet left out of the content is a missing picture: nothing to report.
            if (files->isFileExist(sheet))
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
        // The widgets' keys are checked on the first build of each load, not on every screen.
        std::vector<std::string> notes;
        root = build(document->root, "root", error, document->keysChecked ? nullptr : &notes);
        document->keysChecked = true;
        for (const std::string& note : notes) log("layout %s: %s", file.c_str(), note.c_str());
    }
    // Failures of load() and build() meet here, each with its reason in `error`. Returning before
    // addAnimations() leaves the animations of an earlier load of this layout as they are.
    if (!root) {
        log("layout %s: %s", file.c_str(), error.c_str());
        return nullptr;
    }
    // Needs the finished root, since tracks look for their widgets below it. Building the same
    // layout a second time moves its animations to the new widgets; the earlier tree can then no
    // longer be animated by name.
    LayoutAnimationManager::getInstance()->addAnimations(file, root, document->animations);
    return root;
}

}  // namespace engine
