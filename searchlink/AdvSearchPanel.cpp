#include "searchlink/AdvSearchPanel.h"

namespace {
AdvSearchPanelFactory g_pfnCreatePanel = nullptr;
}

void SetAdvSearchPanelFactory(AdvSearchPanelFactory pfn) { g_pfnCreatePanel = pfn; }

IAdvSearchPanel* CreateAdvSearchPanel(HWND hQuickWnd, const IQuickSearchHost* pHost) {
  return g_pfnCreatePanel ? g_pfnCreatePanel(hQuickWnd, pHost) : nullptr;
}
