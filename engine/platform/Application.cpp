/*
 * Keeps a pointer to the Application constructed last; destroying an older one leaves that pointer
 * alone.
 */
#include "platform/Application.h"

namespace engine {

Application* Application::instance_ = nullptr;

Application::Application() {
    instance_ = this;
}

Application::~Application() {
    if (instance_ == this) instance_ = nullptr;
}

Application* Application::getInstance() {
    return instance_;
}

}  // namespace engine
