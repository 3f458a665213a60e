#pragma once

#include "scene/Node.h"

namespace engine {

// Shows its children only where the stencil is (or, inverted, everywhere except there). The
// stencil is a node of its own, placed in the clipping node's space; it is not a child but lives
// and runs with the clipping node.
class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    Node* getStencil() const { return stencil_; }
    void setStencil(Node* stencil);
    bool isInverted() const { return inverted_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    // Pixels of the stencil with alpha above this count; 1 uses the stencil's shape as it is.
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;

private:
    Node* stencil_ = nullptr;  // retained
    bool inverted_ = false;
    float alphaThreshold_ = 1;
};

}  // namespace engine
