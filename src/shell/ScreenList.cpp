#include "guide/Xinshouyindao.h"
#include "shell/MotaiDialog.h"
#include "shell/Screen.h"

namespace tova {

// One line per screen: the content test holds each declaration against content/.
const std::vector<const ScreenSpec*>& screenSpecs() {
    static const std::vector<const ScreenSpec*> specs = {
        &MotaiDialog::kSpec,
        &Xinshouyindao::kSpec,
    };
    return specs;
}

}  // namespace tova
