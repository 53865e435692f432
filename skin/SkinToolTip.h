// The tooltip of one skinned control (a comctl32 tooltip window owned by the control).
#pragma once
#include <windows.h>

#include <string>

namespace ts {

class SkinToolTip {
 public:
  SkinToolTip() = default;
  ~SkinToolTip() { Destroy(); }
  SkinToolTip(const SkinToolTip&) = delete;
  SkinToolTip& operator=(const SkinToolTip&) = delete;

  // Adds the tool for the control on first use (and activates the tooltip), else
  // updates its text. A text of the form MAKEINTRESOURCE(id) names a string resource.
  bool Set(HWND hControl, const std::string& text);
  bool Set(HWND hControl, UINT nStringId);
  // Passes a mouse message on to the tooltip once the tool exists.
  void Relay(HWND hControl, UINT msg, WPARAM wParam, LPARAM lParam);
  void Destroy();

  bool Added() const { return m_bAdded; }
  HWND Handle() const { return m_hTip; }
  const std::string& Text() const { return m_text; }

 private:
  HWND m_hTip = nullptr;
  bool m_bAdded = false;
  std::string m_text;
};

}  // namespace ts
