/*
 * Keeps one registered factory pointer and creates the advanced search window through it.
 */
#include "quicksearch/AdvSearchPanel.h"

namespace {
AdvSearchPanelFactory g_pfnCreatePanel = nullptr;
}

void SetAdvSearchPanelFactory(AdvSearchPanelFactory pfn) { g_pfnCreatePanel = pfn; }

IAdvSearchPanel* CreateAdvSearchPanel(HWND hQuickWnd) { return g_pfnCreatePanel ? g_pfnCreatePanel(hQuickWnd) : nullptr; }
