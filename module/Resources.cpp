#include "module/Globals.h"
#include "ui/Window.h"

std::string LoadResourceText(unsigned id) { return ui::LoadResString(id); }
