// The process-wide skin table: window-level values and one entry per skinned control,
// read from the skin description file ("QS_skin_%s.ini" of the skin style).
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace ts {

// Window sizes of the skin: index of the per-size values.
enum SkinSize { SKIN_320 = 0, SKIN_640 = 1, SKIN_640EX = 2, SKIN_SIZES = 3 };

enum class SkinKind { Area, Picture, BitmapButton, TextButton, Label };

struct SkinEntry {
  const char* pszName = nullptr;  // section name
  SkinKind eKind = SkinKind::Area;
  bool bUsable = false;

  bool bHasPos[SKIN_SIZES] = {};
  POINT ptPos[SKIN_SIZES] = {};
  // Areas: one size per window size. Text buttons and labels: "Size" in all three.
  bool bHasSize[SKIN_SIZES] = {};
  SIZE szSize[SKIN_SIZES] = {};

  // Pictures and bitmap buttons: "Skin" = size of one state and the bitmap file.
  bool bHasBitmap = false;
  SIZE szState = {};
  std::string strBitmap;      // full path (skin folder + name)
  bool bHasKeyColor = false;
  COLORREF crKey = 0;

  std::string strToolTip;     // bitmap and text buttons
  std::string strText;        // text buttons and labels

  // Labels.
  bool bAlignRight = false;
  bool bHasColor = false;
  COLORREF crText = 0;
  bool bHasBackColor[SKIN_SIZES] = {};
  COLORREF crBack[SKIN_SIZES] = {};
  bool bHasFont = false;
  LOGFONTA lfFont = {};

  bool HasBackground() const { return bHasBackColor[0] || bHasBackColor[1] || bHasBackColor[2]; }
  POINT Pos(int nSize) const { return ptPos[Clamp(nSize)]; }
  // Size at that window size: the state size for pictures and bitmap buttons.
  SIZE Size(int nSize) const;
  RECT Rect(int nSize) const;

 private:
  static int Clamp(int n) { return n < 0 ? 0 : (n >= SKIN_SIZES ? SKIN_SIZES - 1 : n); }
};

// One "ADVSearchDlg_" section.
struct SkinAdvDlg {
  std::string strSkin;  // background bitmap, full path; empty = none
  SIZE szSize = {};
  POINT ptPos = {};
  int nAppearType = 0;
  int nUseTab = 0;
  int nUseEasyPanel = 0;
  int nUseExit = 0;
};

const int kSkinButtonCount = 46;
const int kSkinAreaCount = 18;
const int kSkinPictureCount = 2;
const int kSkinLabelCount = 13;

extern const char* const kSkinButtonNames[kSkinButtonCount];
extern const char* const kSkinAreaNames[kSkinAreaCount];
extern const char* const kSkinPictureNames[kSkinPictureCount];
extern const char* const kSkinLabelNames[kSkinLabelCount];
extern const char kSkinTextButtonName[];  // "Button_Go"

struct SkinTable {
  SkinTable();

  // "Main_320", "Main_640", "Main_640Ex".
  std::string strMainSkin[SKIN_SIZES];  // background bitmap, full path; empty = none
  SIZE szExpand[SKIN_SIZES] = {};
  SIZE szUnExpand[SKIN_SIZES] = {};

  // "SearchSetDlg".
  std::string strSearchSetSkin;
  COLORREF crTextBK = 0;

  // "Main".
  int nUseAdvSearch = 0;
  std::string strMenuNormal, strMenuLarge, strMenuExtension, strMenuExpand, strMenuAdvSearch;

  SkinAdvDlg advDlg[SKIN_SIZES];
  // "ADVSearchList".
  SIZE szAdvList[SKIN_SIZES] = {};
  POINT ptAdvList[SKIN_SIZES] = {};

  SkinEntry buttons[kSkinButtonCount];
  SkinEntry textButton;
  SkinEntry areas[kSkinAreaCount];
  SkinEntry pictures[kSkinPictureCount];
  SkinEntry labels[kSkinLabelCount];

  // Entry of a control section by name (exact); nullptr when there is none.
  const SkinEntry* Find(const char* pszName) const;
  SkinEntry* Find(const char* pszName);
  // Never null: an unusable empty entry for unknown names.
  const SkinEntry& Entry(const char* pszName) const;
};

// A control of a window and the skin entry (section) that describes it.
struct SkinControl {
  int nId;
  const char* pszEntry;
};
// The entry of control nId in a window's table of them; nullptr for a control without one.
const char* SkinEntryOf(const std::vector<SkinControl>& controls, int nId);

// The process-wide table (made on first use).
SkinTable& GetSkinTable();
// Reads the skin file into the process-wide table; false when no skin file exists
// (the table keeps its contents).
bool LoadSkin();

// Skin style ("Style" of TalPal.INI, default "Metal_Style").
std::string GetSkinStyle();
// "%s\QuickSearch_CommRes" of the style, or "QuickSearch_CommRes" for an empty style.
std::string GetSkinFolder();
std::string SkinFolderFor(const std::string& style);
// Full skin folder: host folder + GetSkinFolder() + "\".
std::string SkinFolderPath(const std::string& style);
// "QS_skin_%s.ini", or "QS_skin.ini" for an empty style.
std::string SkinFileName(const std::string& style);
// The skin file to read: in the skin folder, else in the host folder; empty when neither.
std::string FindSkinFile(const std::string& style);

// Reads one skin file into a table; bitmap names are joined to skinFolder.
void LoadSkinFile(SkinTable& table, const std::string& file, const std::string& skinFolder);
// The same from the file's text in memory (no private-profile calls).
void LoadSkinText(SkinTable& table, const std::string& text, const std::string& skinFolder);

// Form helpers (exposed for the tests and the generator).
bool ParseSkinPair(const std::string& text, int* pa, int* pb);  // both numbers present
bool ParseSkinColor(const std::string& text, COLORREF* pcr);    // r,g,b
bool ParseSkinFont(const std::string& text, LOGFONTA* plf);     // face,points[,i,u,s]

}  // namespace ts
