#include "data/TovaData.h"
#include "scene/Node.h"

namespace tova {

void TovaData::changeWidgetColor(engine::Node* widget, uint8_t red, uint8_t green, uint8_t blue) {
    if (!widget) return;
    const engine::Color3B color(red, green, blue);
    widget->setColor(color);
    // Colour does not cascade, so the screens tint the direct children themselves through here.
    for (engine::Node* child : widget->getChildren()) child->setColor(color);
}

}  // namespace tova
