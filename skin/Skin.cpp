// Skin description reader: file lookup by style and the process-wide skin table.
#include "skin/Skin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "res/resource.h"
#include "core/Config.h"

namespace ts {

// Section names of the bitmap buttons; the index here is also the index in SkinTable::buttons. The
// count must match the initializers, because a missing one would leave a null name that Find hands
// to strcmp. Case matters to Find, and both "AdvSearch" and "ADVSearch" spellings occur.
const char* const kSkinButtonNames[kSkinButtonCount] = {
    "Button_Exit", "Button_Per1", "Button_Next1", "Button_Per10", "Button_Next10",
    "Button_Play", "Button_Pause", "Button_Replex", "Button_PreDay", "Button_NextDay",
    "Button_PreHour", "Button_NextHour", "Button_PreMin1", "Button_NextMin1",
    "Button_PreMin10", "Button_NextMin10", "Button_PreSec1", "Button_NextSec1",
    "Button_PreSec10", "Button_NextSec10", "Button_Switch", "Button_Size", "Button_Search",
    "Button_SearchPre", "Button_SearchNext", "Button_PreTran", "Button_NextTran",
    "Button_PreVoid", "Button_NextVoid", "Button_AdvSearch", "Button_AdvSearch_Stop",
    "Button_AdvSearch_Setting", "Button_AdvSearch_Exit", "Button_AdvSearch_Condition",
    "Button_AdvSearch_Result", "Button_ADVSearch_Check_Text", "Button_ADVSearch_Check_Event",
    "Button_ADVSearch_Pre1Frame", "Button_ADVSearch_Pre10Frame", "Button_ADVSearch_Play",
    "Button_ADVSearch_Pause", "Button_ADVSearch_Next1Frame", "Button_ADVSearch_Next10Frame",
    "Button_ADVSearch_Size", "Button_ADVSearch_Switch", "Button_ADVSearch_Replex",
};

const char* const kSkinAreaNames[kSkinAreaCount] = {
    "ADVSearch_Period_StartDate", "ADVSearch_Period_StartTime", "ADVSearch_Period_EndDate",
    "ADVSearch_Period_EndTime", "ADVSearch_Period_FromTo", "ADVSearch_Select_Camera",
    "ADVSearch_Text_Condition_Frame", "ADVSearch_Text_Condition",
    "ADVSearch_Event_Condition_Frame", "ADVSearch_Event_Condition", "Avi Area",
    "Avi Frame Area", "ComboBox_Mode", "ComboBox_Cam", "ComboBox_Date", "ComboBox_Time",
    "Event List", "Separate",
};

const char* const kSkinPictureNames[kSkinPictureCount] = {"DateTimeLCD", "SeekPlant"};

const char* const kSkinLabelNames[kSkinLabelCount] = {
    "Text_FindText", "Text_POSEvent", "Text_LCD_Date", "Text_LCD_Time", "Text_LCD_Cam",
    "Text_LCD_State", "Text_Day", "Text_Hour", "Text_Min", "Text_Sec", "Text_Tran",
    "Text_Void", "Text_Search_POS_Data",
};

const char kSkinTextButtonName[] = "Button_Go";

namespace {

// Indexed by SkinSize and appended to key and section stems: index 2 gives "Pos640Ex" and
// "Main_640Ex".
const char* const kSizeSuffix[SKIN_SIZES] = {"320", "640", "640Ex"};

// Window-level defaults per size.
const SIZE kDefExpand[SKIN_SIZES] = {{800, 380}, {800, 600}, {1024, 600}};
const SIZE kDefUnExpand[SKIN_SIZES] = {{402, 380}, {650, 600}, {650, 600}};
const SIZE kDefAdvSize[SKIN_SIZES] = {{800, 120}, {600, 110}, {1024, 168}};
const int kDefAppearType[SKIN_SIZES] = {1, 2, 1};
// One value serves as the default of all three flags, so they start on for the 640 size and off
// for the other two.
const int kDefAdvFlag[SKIN_SIZES] = {0, 1, 0};  // "UseTab", "UseEasyPanel", "UseExit"
const COLORREF kDefTextBK = RGB(240, 240, 210);

// Finds the module that holds this very function, which in a DLL is the DLL and not the host
// program. The reference count is left alone, so the handle must not be freed. If the lookup
// fails, the result is null.
HMODULE ThisModule() {
  HMODULE h = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &h);
  return h;
}

// LoadStringA returns 0 when the string is missing, and the fallback is used then. The buffer
// limits a resource string to 259 characters and the terminator.
std::string ResString(UINT id, const char* fallback) {
  char sz[260] = {};
  if (LoadStringA(ThisModule(), id, sz, sizeof(sz)) > 0) return sz;
  return fallback;
}

// A skin text held in memory, read as the private-profile functions read a file: the
// first section and the first key of a name (case does not matter), blanks around keys and
// values and one pair of quotes around a value removed, values cut to 259 characters.
class IniText {
 public:
  // Parses the whole text once, line by line. While cur is null, key lines are dropped; that
  // covers lines ahead of the first section and those inside a repeated section. cur points into
  // m_sections, which is safe to keep because the vector grows just where cur is set again.
  explicit IniText(const std::string& text) {
    Section* cur = nullptr;
    size_t at = 0;
    while (at < text.size()) {
      size_t eol = text.find('\n', at);
      // A last line without a line break runs to the end of the text; at then passes the size and
      // the loop ends.
      if (eol == std::string::npos) eol = text.size();
      std::string line = Trim(text.substr(at, eol - at));
      at = eol + 1;
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        const size_t close = line.find(']');
        // A header without a closing bracket takes the rest of the line, so "[Main" opens section
        // "Main".
        const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        cur = FindSection(name);
        if (!cur) {
          m_sections.push_back(Section{name, {}});
          cur = &m_sections.back();
        } else {
          cur = nullptr;  // a later section of the same name is not read
        }
        continue;
      }
      const size_t eq = line.find('=');
      if (!cur || eq == std::string::npos) continue;
      const std::string key = Trim(line.substr(0, eq));
      std::string value = Trim(line.substr(eq + 1));
      // The length test keeps a lone quote character from matching itself. Trimming came earlier,
      // so blanks inside the quotes survive, and the 259 character cut below counts the text
      // without its quotes.
      if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
      if (value.size() > 259) value.resize(259);
      // The first value wins: with "A=1" followed by "a=2", the key reads as 1.
      if (!FindKey(*cur, key)) cur->keys.push_back({key, value});
    }
  }
  // Returns true for a key that is present but empty, and leaves *pValue alone when the key is
  // missing. The cast is needed because FindSection is not const, though it changes nothing.
  bool Get(const char* section, const char* key, std::string* pValue) const {
    const Section* s = const_cast<IniText*>(this)->FindSection(section);
    const std::pair<std::string, std::string>* k = s ? FindKey(*s, key) : nullptr;
    if (k) *pValue = k->second;
    return k != nullptr;
  }

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
  };
  // The carriage return counts as a blank, so text with CR LF line ends parses correctly although
  // lines are split at the line feed.
  static std::string Trim(const std::string& t) {
    const size_t b = t.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    return t.substr(b, t.find_last_not_of(" \t\r") - b + 1);
  }
  Section* FindSection(const std::string& name) {
    for (Section& s : m_sections)
      if (_stricmp(s.name.c_str(), name.c_str()) == 0) return &s;
    return nullptr;
  }
  static const std::pair<std::string, std::string>* FindKey(const Section& s, const std::string& key) {
    for (const auto& k : s.keys)
      if (_stricmp(k.first.c_str(), key.c_str()) == 0) return &k;
    return nullptr;
  }
  std::vector<Section> m_sections;
};

// One set of typed getters over two sources, a file path or a parsed IniText. The IniText is
// borrowed and must outlive this object.
class SkinFile {
 public:
  explicit SkinFile(const std::string& path) : m_path(path) {}
  explicit SkinFile(const IniText* pText) : m_pText(pText) {}

  // Text or empty when the key is missing or empty.
  std::string Text(const char* section, const char* key) const { return Read(section, key, ""); }
  // Integers are read as text (default given as text) and converted with atoi.
  int Int(const char* section, const char* key, int def) const {
    // Sixteen characters hold the longest 32-bit value, "-2147483648", with its terminator. The
    // default applies to a missing key; in an in-memory text, a key that is present but empty or
    // not numeric gives 0 instead.
    char szDef[16];
    snprintf(szDef, sizeof(szDef), "%d", def);
    return atoi(Read(section, key, szDef).c_str());
  }
  bool Pair(const char* section, const char* key, int* pa, int* pb) const {
    return ParseSkinPair(Text(section, key), pa, pb);
  }
  bool Color(const char* section, const char* key, COLORREF* pcr) const {
    return ParseSkinColor(Text(section, key), pcr);
  }
  // A size with a default: a lone first number takes the default's second number.
  SIZE DefaultedSize(const char* section, const char* key, SIZE def) const {
    // With a default of 800 by 380, a single number 900 gives 900 by 380, and two numbers replace
    // both parts.
    const std::vector<int> n = CommaListNumbers(Text(section, key));
    if (n.size() >= 2) return SIZE{n[0], n[1]};
    if (n.size() == 1) return SIZE{n[0], def.cy};
    return def;
  }
  POINT DefaultedPos(const char* section, const char* key, POINT def) const {
    // Left unset because they are read only after Pair succeeds, which means both were written.
    // Unlike DefaultedSize, a lone number here is ignored and the whole default is used.
    int x, y;
    if (Pair(section, key, &x, &y)) return POINT{x, y};
    return def;
  }

 private:
  std::string Read(const char* section, const char* key, const char* def) const {
    if (!m_pText) return ReadIniText(m_path, section, key, def);
    std::string v;
    return m_pText->Get(section, key, &v) ? v : std::string(def);
  }
  std::string m_path;
  const IniText* m_pText = nullptr;
};

// An empty name stays empty, so that "no bitmap" is not turned into the bare folder path. The
// parts are joined as they are, so folder must end with a separator.
std::string JoinBitmap(const std::string& folder, const std::string& name) {
  return name.empty() ? std::string() : folder + name;
}

// A missing or incomplete key leaves the position and its flag as they were; nothing is reset
// here.
void ReadPositions(const SkinFile& f, SkinEntry& e) {
  for (int s = 0; s < SKIN_SIZES; ++s) {
    const std::string key = std::string("Pos") + kSizeSuffix[s];
    int x, y;
    if (f.Pair(e.pszName, key.c_str(), &x, &y)) {
      e.bHasPos[s] = true;
      e.ptPos[s] = POINT{x, y};
    }
  }
}

// The one "Size" value is copied to all three window sizes, which is why ReadEntry can test
// bHasSize[0] alone for text buttons and labels.
void ReadCommonSize(const SkinFile& f, SkinEntry& e) {
  int w, h;
  if (!f.Pair(e.pszName, "Size", &w, &h)) return;
  for (int s = 0; s < SKIN_SIZES; ++s) {
    e.bHasSize[s] = true;
    e.szSize[s] = SIZE{w, h};
  }
}

// Writes out only when the file has a non-empty text, so an earlier value otherwise remains.
void ReadText(const SkinFile& f, const char* key, const char* section, std::string& out) {
  std::string t = f.Text(section, key);
  if (!t.empty()) out = t;
}

void ReadBitmap(const SkinFile& f, const std::string& folder, SkinEntry& e) {
  // The value is width, height and file name. "24,20,play.bmp" gives a state size of 24 by 20 and
  // the path folder + "play.bmp"; with fewer than three parts the bitmap fields stay unchanged.
  const std::vector<std::string> parts = SplitCommaList(f.Text(e.pszName, "Skin"));
  if (parts.size() >= 3) {
    e.bHasBitmap = true;
    e.szState = SIZE{atoi(parts[0].c_str()), atoi(parts[1].c_str())};
    e.strBitmap = folder + parts[2];
  }
  COLORREF cr;
  if (f.Color(e.pszName, "SkinKeyColor", &cr)) {
    e.bHasKeyColor = true;
    e.crKey = cr;
  }
}

bool AllPositions(const SkinEntry& e) { return e.bHasPos[0] && e.bHasPos[1] && e.bHasPos[2]; }

// Reads the keys that belong to the entry's kind, using pszName as the section, so both must be
// set beforehand. bUsable is worked out last from the flags and demands a position for all three
// window sizes.
void ReadEntry(const SkinFile& f, const std::string& folder, SkinEntry& e) {
  ReadPositions(f, e);
  switch (e.eKind) {
    case SkinKind::Area:
      for (int s = 0; s < SKIN_SIZES; ++s) {
        const std::string key = std::string("Size") + kSizeSuffix[s];
        int w, h;
        if (f.Pair(e.pszName, key.c_str(), &w, &h)) {
          e.bHasSize[s] = true;
          e.szSize[s] = SIZE{w, h};
        }
      }
      // Areas have a separate size per window size, so all three must be present, not just the
      // first.
      e.bUsable = AllPositions(e) && e.bHasSize[0] && e.bHasSize[1] && e.bHasSize[2];
      break;
    case SkinKind::Picture:
    case SkinKind::BitmapButton:
      ReadBitmap(f, folder, e);
      if (e.eKind == SkinKind::BitmapButton) ReadText(f, "ToolTip", e.pszName, e.strToolTip);
      // Usable here means placeable: a missing bitmap does not clear the flag, so code that draws
      // must look at bHasBitmap as well.
      e.bUsable = AllPositions(e);
      break;
    case SkinKind::TextButton:
      ReadCommonSize(f, e);
      ReadText(f, "ToolTip", e.pszName, e.strToolTip);
      ReadText(f, "Text", e.pszName, e.strText);
      e.bUsable = AllPositions(e) && e.bHasSize[0];
      break;
    case SkinKind::Label: {
      // Colors and font are optional and do not affect bUsable. Each has its own flag because a
      // stored color of 0 is also plain black and cannot mean "not given".
      ReadCommonSize(f, e);
      e.bAlignRight = f.Int(e.pszName, "AlignRight", 0) != 0;
      COLORREF cr;
      if (f.Color(e.pszName, "Color", &cr)) {
        e.bHasColor = true;
        e.crText = cr;
      }
      for (int s = 0; s < SKIN_SIZES; ++s) {
        const std::string key = std::string("BackColor") + kSizeSuffix[s];
        if (f.Color(e.pszName, key.c_str(), &cr)) {
          e.bHasBackColor[s] = true;
          e.crBack[s] = cr;
        }
      }
      LOGFONTA lf;
      if (ParseSkinFont(f.Text(e.pszName, "Font"), &lf)) {
        e.bHasFont = true;
        e.lfFont = lf;
      }
      ReadText(f, "Text", e.pszName, e.strText);
      e.bUsable = AllPositions(e) && e.bHasSize[0];
      break;
    }
  }
}

// Stores the name pointers without copying the text, so the names must live as long as the
// entries.
void InitEntries(SkinEntry* entries, const char* const* names, int count, SkinKind kind) {
  for (int i = 0; i < count; ++i) {
    entries[i].pszName = names[i];
    entries[i].eKind = kind;
  }
}

// One shared constant entry, so Entry can return a reference for an unknown name. Its pszName is
// null and bUsable is false.
const SkinEntry& EmptyEntry() {
  static const SkinEntry s_empty;
  return s_empty;
}

// Owns the process-wide table; GetSkinTable fills it on first use.
std::unique_ptr<SkinTable> s_table;

}  // namespace

// ---- Entries ------------------------------------------------------------------------

SIZE SkinEntry::Size(int nSize) const {
  // Pictures and bitmap buttons never get szSize filled in, so their state size answers for every
  // window size. For the other kinds an index out of range is clamped: 7 reads the 640Ex value.
  if (eKind == SkinKind::Picture || eKind == SkinKind::BitmapButton) return szState;
  return szSize[Clamp(nSize)];
}

// Right and bottom are exclusive, as usual for a RECT: position 10,20 with size 30 by 40 gives
// 10,20,40,60.
RECT SkinEntry::Rect(int nSize) const {
  const POINT pt = Pos(nSize);
  const SIZE sz = Size(nSize);
  return RECT{pt.x, pt.y, pt.x + sz.cx, pt.y + sz.cy};
}

// ---- Table ------------------------------------------------------------------------------

SkinTable::SkinTable() {
  InitEntries(buttons, kSkinButtonNames, kSkinButtonCount, SkinKind::BitmapButton);
  textButton.pszName = kSkinTextButtonName;
  textButton.eKind = SkinKind::TextButton;
  InitEntries(areas, kSkinAreaNames, kSkinAreaCount, SkinKind::Area);
  InitEntries(pictures, kSkinPictureNames, kSkinPictureCount, SkinKind::Picture);
  InitEntries(labels, kSkinLabelNames, kSkinLabelCount, SkinKind::Label);

  // Values that have defaults start at them, so that a window laid out without any
  // skin file still gets sensible sizes and menu texts.
  for (int s = 0; s < SKIN_SIZES; ++s) {
    szExpand[s] = kDefExpand[s];
    szUnExpand[s] = kDefUnExpand[s];
    advDlg[s].szSize = kDefAdvSize[s];
    advDlg[s].nAppearType = kDefAppearType[s];
    advDlg[s].nUseTab = advDlg[s].nUseEasyPanel = advDlg[s].nUseExit = kDefAdvFlag[s];
    szAdvList[s] = kDefAdvSize[s];
  }
  crTextBK = kDefTextBK;
  strMenuNormal = ResString(IDS_MENU_NORMAL, "Normal");
  strMenuLarge = ResString(IDS_MENU_LARGE, "Large");
  strMenuExtension = ResString(IDS_MENU_EXTENSION, "Extension");
  strMenuExpand = ResString(IDC_SWITCH, "Expand/shrink Dialog");
  strMenuAdvSearch = ResString(IDS_MENU_ADVSEARCH, "Advanced Search");
}

// Searches the groups one after the other and returns the first exact match. The comparison is
// case-sensitive, unlike section lookup in IniText, so "button_exit" finds nothing. A null name
// gives nullptr.
SkinEntry* SkinTable::Find(const char* pszName) {
  if (!pszName) return nullptr;
  struct Group {
    SkinEntry* p;
    int n;
  } groups[] = {{buttons, kSkinButtonCount},
                {&textButton, 1},
                {areas, kSkinAreaCount},
                {pictures, kSkinPictureCount},
                {labels, kSkinLabelCount}};
  for (const Group& g : groups) {
    for (int i = 0; i < g.n; ++i) {
      if (strcmp(g.p[i].pszName, pszName) == 0) return &g.p[i];
    }
  }
  return nullptr;
}

const char* SkinEntryOf(const std::vector<SkinControl>& controls, int nId) {
  for (const SkinControl& c : controls)
    if (c.nId == nId) return c.pszEntry;
  return nullptr;
}

const SkinEntry* SkinTable::Find(const char* pszName) const {
  // The cast lets both forms share one search; the non-const Find modifies nothing, so a const
  // table stays unchanged.
  return const_cast<SkinTable*>(this)->Find(pszName);
}

const SkinEntry& SkinTable::Entry(const char* pszName) const {
  const SkinEntry* p = Find(pszName);
  return p ? *p : EmptyEntry();
}

// The table is built once and not replaced afterwards, so references to it and to its entries stay
// valid across later LoadSkin calls, which refill it in place.
SkinTable& GetSkinTable() {
  if (!s_table) s_table.reset(new SkinTable());
  return *s_table;
}

// ---- Files and folders ---------------------------------------------------------------------

std::string GetSkinStyle() { return ReadSkinStyle(); }

std::string SkinFolderFor(const std::string& style) {
  if (style.empty()) return "QuickSearch_CommRes";
  return style + "\\QuickSearch_CommRes";
}

std::string GetSkinFolder() { return SkinFolderFor(GetSkinStyle()); }

// The trailing backslash is required, since FindSkinFile and JoinBitmap append file names
// directly. Style "Metal_Style" gives the host folder followed by
// "Metal_Style\QuickSearch_CommRes\".
std::string SkinFolderPath(const std::string& style) {
  return HostFolder() + SkinFolderFor(style) + "\\";
}

std::string SkinFileName(const std::string& style) {
  if (style.empty()) return "QS_skin.ini";
  return "QS_skin_" + style + ".ini";
}

std::string FindSkinFile(const std::string& style) {
  const std::string name = SkinFileName(style);
  // Order decides: a file in the skin folder hides one of the same name in the host folder.
  const std::string candidates[] = {SkinFolderPath(style) + name, HostFolder() + name};
  for (const std::string& path : candidates) {
    DWORD a = GetFileAttributesA(path.c_str());
    // A directory that happens to bear the file's name does not count as a match.
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) return path;
  }
  return std::string();
}

namespace {

void ReadSkinTable(SkinTable& t, const SkinFile& f, const std::string& folder) {
  for (int s = 0; s < SKIN_SIZES; ++s) {
    const std::string section = std::string("Main_") + kSizeSuffix[s];
    t.strMainSkin[s] = JoinBitmap(folder, f.Text(section.c_str(), "Skin"));
  }
  t.strSearchSetSkin = JoinBitmap(folder, f.Text("SearchSetDlg", "Skin"));

  t.nUseAdvSearch = f.Int("Main", "UseAdvSearch", 0);
  struct {
    const char* key;
    std::string* out;
    UINT id;
    const char* fallback;
  } menus[] = {{"MenuNormal", &t.strMenuNormal, IDS_MENU_NORMAL, "Normal"},
               {"MenuLarge", &t.strMenuLarge, IDS_MENU_LARGE, "Large"},
               {"MenuExtension", &t.strMenuExtension, IDS_MENU_EXTENSION, "Extension"},
               {"MenuExpand", &t.strMenuExpand, IDC_SWITCH, "Expand/shrink Dialog"},
               {"MenuAdvSearch", &t.strMenuAdvSearch, IDS_MENU_ADVSEARCH, "Advanced Search"}};
  for (const auto& m : menus) {
    std::string text = f.Text("Main", m.key);
    *m.out = text.empty() ? ResString(m.id, m.fallback) : text;
  }

  for (int s = 0; s < SKIN_SIZES; ++s) {
    const std::string section = std::string("ADVSearchDlg_") + kSizeSuffix[s];
    const char* sec = section.c_str();
    SkinAdvDlg& a = t.advDlg[s];
    a.strSkin = JoinBitmap(folder, f.Text(sec, "Skin"));
    a.szSize = f.DefaultedSize(sec, (std::string("Size") + kSizeSuffix[s]).c_str(), kDefAdvSize[s]);
    a.ptPos = f.DefaultedPos(sec, (std::string("Pos") + kSizeSuffix[s]).c_str(), POINT{0, 0});
    a.nAppearType = f.Int(sec, "AppearType", kDefAppearType[s]);
    a.nUseTab = f.Int(sec, "UseTab", kDefAdvFlag[s]);
    a.nUseEasyPanel = f.Int(sec, "UseEasyPanel", kDefAdvFlag[s]);
    a.nUseExit = f.Int(sec, "UseExit", kDefAdvFlag[s]);
  }

  for (int s = 0; s < SKIN_SIZES; ++s) {
    t.szAdvList[s] = f.DefaultedSize("ADVSearchList", (std::string("Size") + kSizeSuffix[s]).c_str(),
                                     kDefAdvSize[s]);
    t.ptAdvList[s] =
        f.DefaultedPos("ADVSearchList", (std::string("Pos") + kSizeSuffix[s]).c_str(), POINT{0, 0});
  }

  for (int s = 0; s < SKIN_SIZES; ++s) {
    const std::string section = std::string("Main_") + kSizeSuffix[s];
    t.szExpand[s] = f.DefaultedSize(section.c_str(), "SizeExpand", kDefExpand[s]);
    t.szUnExpand[s] = f.DefaultedSize(section.c_str(), "SizeUnExpand", kDefUnExpand[s]);
  }

  COLORREF cr;
  t.crTextBK = f.Color("SearchSetDlg", "TextBKColor", &cr) ? cr : kDefTextBK;

  for (SkinEntry& e : t.buttons) ReadEntry(f, folder, e);
  ReadEntry(f, folder, t.textButton);
  for (SkinEntry& e : t.areas) ReadEntry(f, folder, e);
  for (SkinEntry& e : t.pictures) ReadEntry(f, folder, e);
  for (SkinEntry& e : t.labels) ReadEntry(f, folder, e);
}

}  // namespace

void LoadSkinFile(SkinTable& t, const std::string& file, const std::string& folder) {
  ReadSkinTable(t, SkinFile(file), folder);
}

void LoadSkinText(SkinTable& t, const std::string& text, const std::string& folder) {
  // The parsed text must be a named local: SkinFile keeps just a pointer to it until ReadSkinTable
  // returns.
  const IniText ini(text);
  ReadSkinTable(t, SkinFile(&ini), folder);
}

// The table is fetched before the file search, so it exists with its defaults even when the result
// is false. The style is read once and used for both the file and the folder, which keeps the two
// in step.
bool LoadSkin() {
  SkinTable& table = GetSkinTable();
  const std::string style = GetSkinStyle();
  const std::string file = FindSkinFile(style);
  if (file.empty()) return false;
  // Bitmaps are looked for in the skin folder even when the description file itself was found in
  // the host folder.
  LoadSkinFile(table, file, SkinFolderPath(style));
  return true;
}

// ---- Value forms -------------------------------------------------------------------------

bool ParseSkinPair(const std::string& text, int* pa, int* pb) {
  // Numbers after the second are ignored. With fewer than two, the outputs are not touched, and
  // callers rely on the return value.
  const std::vector<int> n = CommaListNumbers(text);
  if (n.size() < 2) return false;
  *pa = n[0];
  *pb = n[1];
  return true;
}

bool ParseSkinColor(const std::string& text, COLORREF* pcr) {
  const std::vector<int> n = CommaListNumbers(text);
  if (n.size() < 3) return false;
  // Clamps before narrowing, because a plain cast to BYTE would wrap 300 to 44. The values
  // 300,-5,128 become 255,0,128.
  auto channel = [](int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  *pcr = RGB(channel(n[0]), channel(n[1]), channel(n[2]));
  return true;
}

// Needs at least a face and a point size; the three style flags may be left off from the end. The
// result is built in a local, so *plf is unchanged on failure.
bool ParseSkinFont(const std::string& text, LOGFONTA* plf) {
  const std::vector<std::string> f = SplitCommaList(text);
  if (f.size() < 2) return false;
  LOGFONTA lf = {};
  HDC hdc = GetDC(nullptr);
  // The screen's vertical resolution converts points to pixels, with 96 used if no screen DC can
  // be had.
  const int dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
  if (hdc) ReleaseDC(nullptr, hdc);
  // A negative height asks GDI for character height rather than cell height. At 96 dpi, 12 points
  // give -16, since 12 * 96 / 72 is 16.
  lf.lfHeight = -MulDiv(atoi(f[1].c_str()), dpi, 72);
  lf.lfWeight = FW_DONTCARE;
  lf.lfItalic = f.size() > 2 ? static_cast<BYTE>(atoi(f[2].c_str())) : 0;
  lf.lfUnderline = f.size() > 3 ? static_cast<BYTE>(atoi(f[3].c_str())) : 0;
  lf.lfStrikeOut = f.size() > 4 ? static_cast<BYTE>(atoi(f[4].c_str())) : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Cuts a long face name to 31 characters and always ends it with a null, so it fits lfFaceName.
  lstrcpynA(lf.lfFaceName, f[0].c_str(), LF_FACESIZE);
  *plf = lf;
  return true;
}

}  // namespace ts
