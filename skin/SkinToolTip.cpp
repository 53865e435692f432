/*
 * Creates the tooltip window when first needed, registers the control as its tool, and from then
 * on only swaps the text. Relay feeds it mouse messages once the tool is added. Destroy clears the
 * handle and the added flag, so a later Set starts again.
 */
#include "skin/SkinToolTip.h"

#include <commctrl.h>

#include "ui/Window.h"

namespace ts {

bool SkinToolTip::Set(HWND hControl, UINT nStringId) {
  return Set(hControl, ui::LoadResString(nStringId));
}

bool SkinToolTip::Set(HWND hControl, const std::string& text) {
  if (!hControl || !IsWindow(hControl)) return false;
  m_text = text;
  TTTOOLINFOA ti = {};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.uFlags = TTF_IDISHWND;
  // Parent and control handle together identify the tool, so an update must pass the same pair as
  // the add did.
  ti.hwnd = GetParent(hControl) ? GetParent(hControl) : hControl;
  ti.uId = reinterpret_cast<UINT_PTR>(hControl);
  ti.lpszText = const_cast<char*>(m_text.c_str());
  if (!m_bAdded) {
    if (!m_hTip) {
      m_hTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hControl,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
      if (!m_hTip) return false;
    }
    GetClientRect(hControl, &ti.rect);
    if (!SendMessageA(m_hTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti))) return false;
    SendMessageA(m_hTip, TTM_ACTIVATE, TRUE, 0);
    m_bAdded = true;
  } else {
    SendMessageA(m_hTip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  return true;
}

void SkinToolTip::Relay(HWND hControl, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_bAdded || !m_hTip) return;
  MSG m = {};
  m.hwnd = hControl;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetMessageTime();
  DWORD pos = GetMessagePos();
  // Screen coordinates are negative left of or above the primary monitor: x = -100 arrives as
  // 65436, and the cast restores it.
  m.pt.x = static_cast<short>(LOWORD(pos));
  m.pt.y = static_cast<short>(HIWORD(pos));
  SendMessageA(m_hTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

void SkinToolTip::Destroy() {
  // The window may already be gone, destroyed along with its owner.
  if (m_hTip && IsWindow(m_hTip)) DestroyWindow(m_hTip);
  m_hTip = nullptr;
  m_bAdded = false;
}

}  // namespace ts
