/*
 * Maps class names to creator functions held in one shared factory. The constructor fills the map
 * with the engine's widgets through the same registerType() that later callers use, so their
 * entries can be replaced or removed like others.
 */
#include "ui/ObjectFactory.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"

namespace engine {

ObjectFactory* ObjectFactory::getInstance() {
    // Built on the first call and not deleted, so it can be used during static initialisation and
    // until the program ends.
    static ObjectFactory* factory = new ObjectFactory();
    return factory;
}

ObjectFactory::ObjectFactory() {
    registerType("Widget", [] { return Widget::create(); });
    registerType("Layout", [] { return Layout::create(); });
    registerType("ImageView", [] { return ImageView::create(); });
    registerType("Button", [] { return Button::create(); });
    registerType("Label", [] { return Label::create(); });
    registerType("LabelAtlas", [] { return LabelAtlas::create(); });
    registerType("BitmapFontLabel", [] { return BitmapFontLabel::create(); });
    registerType("LoadingBar", [] { return LoadingBar::create(); });
    registerType("Slider", [] { return Slider::create(); });
    registerType("TextField", [] { return TextField::create(); });
    registerType("ScrollView", [] { return ScrollView::create(); });
    registerType("ListView", [] { return ListView::create(); });
    registerType("PageView", [] { return PageView::create(); });
}

void ObjectFactory::registerType(const std::string& className, Creator creator) {
    // Refusing an empty creator here lets createObject() call whatever it finds; calling an empty
    // std::function would throw.
    if (className.empty() || !creator) return;
    creators_[className] = std::move(creator);
}

bool ObjectFactory::isRegistered(const std::string& className) const {
    return creators_.count(className) != 0;
}

Ref* ObjectFactory::createObject(const std::string& className) const {
    auto it = creators_.find(className);
    // The creator runs from inside the map, so it must not remove or replace its own entry while
    // running.
    return it == creators_.end() ? nullptr : it->second();
}

void ObjectFactory::removeType(const std::string& className) {
    creators_.erase(className);
}

}  // namespace engine
