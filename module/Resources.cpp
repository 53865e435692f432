#include "core/ModuleHooks.h"
#include "ui/Window.h"

std::string LoadResourceText(unsigned id) { return ui::LoadResString(id); }
