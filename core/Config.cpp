// INI catalogue: placements, value forms and the readers and writers of every key.
#include "core/Config.h"

#include "core/ModulePaths.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ts {

// These names carry no folder, so the placement used by each reader decides which file is opened.
// TalLAN.ini and TalLan.ini differ only in letter case, which Windows file names normally ignore,
// so the host folder and the Windows folder are what keep them apart.
const char kTillscopeIni[] = "Tillscope.ini";
const char kTillscopeDebugIni[] = "Tillscope_Debug.ini";
const char kPosWatchIni[] = "POSWatch.ini";
const char kTalwtIni[] = "talwt.ini";
const char kPosTailorIni[] = "POSTailor.ini";
const char kTalMultiIni[] = "TalMulti.INI";
const char kTalLanHostIni[] = "TalLAN.ini";
const char kTalLanWinIni[] = "TalLan.ini";
const char kTalPalIni[] = "TalPal.ini";
const char kTalPalSkinIni[] = "TalPal.INI";
const char kReplexServiceIni[] = "ReplexService.ini";

namespace {

// Overrides for the two base folders. An empty string means the normal lookup applies. File names
// are appended directly, so a non-empty folder must already end with a backslash.
ConfigPaths s_paths;

std::string WinFile(const char* name) { return ConfigFilePath(name, Placement::WindowsFolder); }
std::string HostFile(const char* name) { return ConfigFilePath(name, Placement::HostFolder); }

// A folder that happens to have the wanted name does not count as a file.
bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

const char kDefaultSetting[] = "DefaultSetting";
const char kSearchWord[] = "SearchWord";
const char kDebug[] = "Debug";

}  // namespace

// ---- Placements -----------------------------------------------------------------

void SetConfigPaths(const ConfigPaths& paths) { s_paths = paths; }
// The reference is to the live settings, so a later SetConfigPaths changes what a holder of it
// sees.
const ConfigPaths& GetConfigPaths() { return s_paths; }

std::string HostFolder() {
  if (!s_paths.hostDir.empty()) return s_paths.hostDir;
  return GetAppPath();
}

std::string WindowsFolderExplicit() {
  if (!s_paths.windowsDir.empty()) return s_paths.windowsDir;
  char sz[261] = {};
  UINT n = GetWindowsDirectoryA(sz, sizeof(sz));
  // On success the result is a length without the terminator. Zero means failure, and a value of
  // at least the buffer size is the size needed, with no usable path in sz. Both cases give an
  // empty string.
  if (n == 0 || n >= sizeof(sz)) return std::string();
  return std::string(sz) + "\\";
}

std::string ConfigFilePath(const char* pszFile, Placement where) {
  switch (where) {
    case Placement::WindowsFolder:
      // A bare name is resolved to the Windows folder by the profile functions.
      return s_paths.windowsDir.empty() ? std::string(pszFile) : s_paths.windowsDir + pszFile;
    case Placement::HostFolder:
      return HostFolder() + pszFile;
    case Placement::WindowsFolderExplicit: {
      std::string dir = WindowsFolderExplicit();
      // An empty result signals that the folder could not be determined. Returning the bare name
      // instead would let a caller mistake it for an explicit path; ReplexServicePath tests for
      // the empty string.
      return dir.empty() ? std::string() : dir + pszFile;
    }
  }
  return std::string(pszFile);
}

// ---- Value forms ------------------------------------------------------------------

std::vector<std::string> SplitCommaList(const std::string& text) {
  // Fields are kept exactly as written, with no trimming of blanks. "a,b,,c" gives a and b, ",a"
  // gives nothing, and a trailing comma adds no field. Later parsers therefore rely on every
  // returned field being non-empty.
  std::vector<std::string> fields;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    size_t end = comma == std::string::npos ? text.size() : comma;
    if (end == start) break;  // an empty field ends the parse
    fields.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// Text that is not a number becomes 0 rather than being dropped, so positions still match the
// fields.
std::vector<int> CommaListNumbers(const std::string& text) {
  std::vector<int> numbers;
  for (const std::string& f : SplitCommaList(text)) numbers.push_back(atoi(f.c_str()));
  return numbers;
}

// The default applies only when the key is absent; a key that is present but blank gives an empty
// string. Values longer than 259 characters come back cut to fit the buffer.
std::string ReadIniText(const std::string& file, const char* section, const char* key,
                        const char* def) {
  char sz[260] = {};
  GetPrivateProfileStringA(section, key, def, sz, sizeof(sz), file.c_str());
  return sz;
}

// With a null section this lists the section names of the file, otherwise the key names of that
// section.
std::vector<std::string> IniNames(const std::string& file, const char* section) {
  std::vector<char> buf(4096);
  for (;;) {
    const DWORD n = section ? GetPrivateProfileStringA(section, nullptr, "", buf.data(), static_cast<DWORD>(buf.size()),
                                                       file.c_str())
                            : GetPrivateProfileSectionNamesA(buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    // Both profile calls report a cut list by returning the buffer size minus 2, so only a smaller
    // result proves the list complete. Otherwise the buffer grows fourfold and the read repeats.
    // The limit of 1048576 bytes ends the loop, and a list still cut at that size is used as it
    // is.
    if (n + 2 < buf.size() || buf.size() >= (1u << 20)) {
      std::vector<std::string> names;
      // The names lie one after another, each with its own terminator, and an empty name marks the
      // end.
      for (const char* p = buf.data(); *p && p < buf.data() + n; p += strlen(p) + 1) names.push_back(p);
      return names;
    }
    buf.resize(buf.size() * 4);
  }
}

// Picks the numbers out of names made of the prefix, in any letter case, followed by digits alone.
// With prefix "Port", "port12" gives 12, while "Port" and "Port1x" give nothing.
std::vector<int> NumberedNames(const std::vector<std::string>& names, const char* prefix, int nMax) {
  std::vector<int> numbers;
  const size_t len = strlen(prefix);
  for (const std::string& n : names) {
    // At most ten digits are accepted, which keeps the sum below well inside a 64-bit value before
    // it is compared with nMax.
    if (n.size() <= len || n.size() > len + 10 || _strnicmp(n.c_str(), prefix, len) != 0) continue;
    long long v = 0;
    bool digits = true;
    for (size_t i = len; i < n.size() && digits; ++i) {
      digits = n[i] >= '0' && n[i] <= '9';
      v = v * 10 + (n[i] - '0');
    }
    // A limit of zero or less lets nothing through, so a missing count in the file yields an empty
    // list.
    if (digits && v >= 1 && v <= nMax) numbers.push_back(static_cast<int>(v));
  }
  // Sorting makes the result independent of the order in the file and puts equal numbers side by
  // side, which unique needs. "Port1" and "Port01" together yield a single 1.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// The profile function returns an unsigned value; the cast brings back negative numbers, such as
// the -1 default that GetPanelResClass depends on.
int ReadIniInt(const std::string& file, const char* section, const char* key, int def) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, def, file.c_str()));
}

// An empty value is written as a blank key. The key is not deleted, since that would take a null
// pointer.
bool WriteIniText(const std::string& file, const char* section, const char* key,
                  const std::string& value) {
  return WritePrivateProfileStringA(section, key, value.c_str(), file.c_str()) != FALSE;
}

bool WriteIniInt(const std::string& file, const char* section, const char* key, int value) {
  char sz[16];
  snprintf(sz, sizeof(sz), "%d", value);
  return WriteIniText(file, section, key, sz);
}

// ---- Tillscope.ini ----------------------------------------------------------------

int ReadViewSize() { return ReadIniInt(WinFile(kTillscopeIni), kDefaultSetting, "ViewSize", 0); }

bool ReadShowAdvSearch() {
  return ReadIniInt(WinFile(kTillscopeIni), kDefaultSetting, "ShowAdvSearch", 0) != 0;
}

void WriteViewSize(int nViewSize) {
  WriteIniInt(WinFile(kTillscopeIni), kDefaultSetting, "ViewSize", nViewSize);
}

void WriteShowAdvSearch(bool bShow) {
  WriteIniInt(WinFile(kTillscopeIni), kDefaultSetting, "ShowAdvSearch", bShow ? 1 : 0);
}

// The stored count sets how many keys are tried, capped at kMaxFavoriteTexts. Blank or absent
// entries are skipped, so the result can be shorter than the count, and a negative count gives an
// empty list.
std::vector<std::string> ReadFavoriteTexts() {
  const std::string file = WinFile(kTillscopeIni);
  int n = ReadIniInt(file, kDefaultSetting, "nFavoriteText", 0);
  if (n > kMaxFavoriteTexts) n = kMaxFavoriteTexts;
  std::vector<std::string> texts;
  for (int i = 1; i <= n; ++i) {
    char key[16];
    snprintf(key, sizeof(key), "Text%d", i);
    std::string t = ReadIniText(file, kDefaultSetting, key);
    if (!t.empty()) texts.push_back(t);
  }
  return texts;
}

void WriteFavoriteTexts(const std::vector<std::string>& texts) {
  const std::string file = WinFile(kTillscopeIni);
  int n = static_cast<int>(texts.size());
  if (n > kMaxFavoriteTexts) n = kMaxFavoriteTexts;
  // The count is what ends the list on reading. After shrinking from five texts to two, Text3 to
  // Text5 stay in the file, but ReadFavoriteTexts stops at 2.
  WriteIniInt(file, kDefaultSetting, "nFavoriteText", n);
  for (int i = 1; i <= n; ++i) {
    char key[16];
    snprintf(key, sizeof(key), "Text%d", i);
    WriteIniText(file, kDefaultSetting, key, texts[i - 1]);
  }
}

// Works like ReadFavoriteTexts, but the keys are plain numbers, "1", "2" and so on, in their own
// section.
std::vector<std::string> ReadRecentTexts() {
  const std::string file = WinFile(kTillscopeIni);
  int n = ReadIniInt(file, kSearchWord, "Num", 0);
  if (n > kMaxRecentTexts) n = kMaxRecentTexts;
  std::vector<std::string> texts;
  for (int i = 1; i <= n; ++i) {
    char key[16];
    snprintf(key, sizeof(key), "%d", i);
    std::string t = ReadIniText(file, kSearchWord, key);
    if (!t.empty()) texts.push_back(t);
  }
  return texts;
}

void WriteRecentTexts(const std::vector<std::string>& texts) {
  const std::string file = WinFile(kTillscopeIni);
  int n = static_cast<int>(texts.size());
  if (n > kMaxRecentTexts) n = kMaxRecentTexts;
  // As with the favourites, older keys above the new count remain in the file and are ignored by
  // the reader.
  WriteIniInt(file, kSearchWord, "Num", n);
  for (int i = 1; i <= n; ++i) {
    char key[16];
    snprintf(key, sizeof(key), "%d", i);
    WriteIniText(file, kSearchWord, key, texts[i - 1]);
  }
}

int ReadDebugLoadUI() { return ReadIniInt(WinFile(kTillscopeIni), kDebug, "LoadUI", 0); }
namespace {
const char kExport[] = "Export";
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

// Only composes the path and does not create the folder. The result is empty when the documents
// folder cannot be found.
std::string DefaultExportFolder() {
  char docs[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, docs)) || !docs[0])
    return std::string();
  std::string f = docs;
  // A documents folder at a drive root, such as "D:\", already ends with a backslash.
  if (f.back() != '\\') f += '\\';
  return f + "Tillscope Evidence";
}

ExportConfig ReadExportConfig() {
  const std::string file = WinFile(kTillscopeIni);
  ExportConfig c;
  c.strFolder = ReadIniText(file, kExport, "Folder", "");
  // A blank Folder value is treated like a missing one. The folder can still be empty after this
  // if the default cannot be determined, so users of the result must allow for that.
  if (c.strFolder.empty()) c.strFolder = DefaultExportFolder();
  c.bAsk = ReadIniInt(file, kExport, "Ask", 1) != 0;
  // Out-of-range numbers are pulled to the nearest limit instead of being replaced by the default:
  // 5000 becomes 3600 and -1 becomes 0.
  c.nMarginSec = Clamp(ReadIniInt(file, kExport, "Margin", 30), 0, 3600);
  c.nVideoMarginSec = Clamp(ReadIniInt(file, kExport, "VideoMargin", 5), 0, 600);
  c.nJpegQuality = Clamp(ReadIniInt(file, kExport, "JpegQuality", 90), 1, 100);
  return c;
}

// Writing an empty folder makes the next ReadExportConfig return to the default folder.
void WriteExportFolder(const std::string& folder) { WriteIniText(WinFile(kTillscopeIni), kExport, "Folder", folder); }

int ReadDebugUseMenu() { return ReadIniInt(WinFile(kTillscopeIni), kDebug, "UseMenu", 0); }

// ---- Tillscope_Debug.ini ------------------------------------------------------------

void WriteOverlayRecord(const std::string& file, const char* pszOverlay, bool bMove, bool bSize320,
                        const RECT& rcSet, const RECT& rcGet, bool bVisible) {
  const char kSection[] = "Last Position";
  const std::string name = pszOverlay;
  // Stores position and size, not the two corners: left 10, top 20, right 330, bottom 260 becomes
  // "10,20,320,240".
  auto rectText = [](const RECT& r) {
    char sz[64];
    snprintf(sz, sizeof(sz), "%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.top),
             static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
    return std::string(sz);
  };
  WriteIniText(file, kSection, (name + ".bMove").c_str(), bMove ? "1" : "0");
  // The size flag is part of the key, so the records for the two sizes stand side by side and
  // writing one leaves the other untouched.
  WriteIniText(file, kSection, (name + (bSize320 ? ".pt320Set" : ".pt640Set")).c_str(),
               rectText(rcSet));
  WriteIniText(file, kSection, (name + (bSize320 ? ".pt320Get" : ".pt640Get")).c_str(),
               rectText(rcGet));
  WriteIniText(file, kSection, (name + ".Visible").c_str(), bVisible ? "1" : "0");
}

// ---- POS device names ----------------------------------------------------------------

std::string ReadPosWord(const std::string& builtinWord) {
  const std::string file = HostFile(kPosTailorIni);
  // The section name must keep this spelling to match the key lookup in existing files. Only the
  // exact value 1 turns the custom word on.
  if (ReadIniInt(file, "DeivceNewModify", "IsUseCusText", 0) != 1) return builtinWord;
  return ReadIniText(file, "DeivceNewModify", "POS", builtinWord.c_str());
}

// Joins word and number with a blank: "POS" and 3 give "POS 3".
std::string DefaultPosName(const std::string& word, int n) {
  char sz[300];
  snprintf(sz, sizeof(sz), "%s %d", word.c_str(), n);
  return sz;
}

int ReadPosWatchVersion() {
  return ReadIniInt(WinFile(kPosWatchIni), "Listen_Setup", "Version", 1);
}

// Returns false for an entry that cannot be used and leaves both outputs untouched in that case.
bool ParsePosWatchEntry(int nVersion, const std::string& entry, int* pnDevice,
                        std::string* pName) {
  const std::vector<std::string> f = SplitCommaList(entry);
  size_t nameIndex = 0;  // fields before the name must all be present
  size_t deviceIndex = 0;
  if (nVersion == 1) {
    // A, B, C, device, text, name
    deviceIndex = 3;
    nameIndex = 5;
  } else if (nVersion == 2) {
    // Type 0 or 1 and type 2 place the device at different positions, so the type must be known
    // first. An entry whose flag is not numerically zero is rejected.
    if (f.size() < 2 || atoi(f[0].c_str()) != 0) return false;
    const int type = atoi(f[1].c_str());
    if (type == 0 || type == 1) {
      // flag, type, A, B, C, device, text, name
      deviceIndex = 5;
      nameIndex = 7;
    } else if (type == 2) {
      // flag, type, A, device, text, name
      deviceIndex = 3;
      nameIndex = 5;
    } else {
      return false;
    }
  } else {
    return false;
  }
  // Since deviceIndex is below nameIndex, this check also covers the access to the device field.
  // The name itself may be missing: version 1 accepts five fields and gives an empty name.
  // "a,b,c,4,,Till" is rejected, because its empty text field ends the split after four fields.
  if (f.size() < nameIndex) return false;
  *pnDevice = atoi(f[deviceIndex].c_str());
  std::string name = f.size() > nameIndex ? f[nameIndex] : std::string();
  if (name.size() > 255) name.resize(255);
  *pName = name;
  return true;
}

// The fourth field must be exactly "1". "x,y,Till,1,2" gives the name Till and slot 2, and that
// slot counts from zero, unlike the device number in ParsePosWatchEntry.
bool ParseTalwtDevice(const std::string& entry, int* pnSlot, std::string* pName) {
  const std::vector<std::string> f = SplitCommaList(entry);
  if (f.size() < 5 || f[3] != "1") return false;
  std::string name = f[2];
  if (name.size() > 32) name.resize(32);
  *pName = name;
  *pnSlot = atoi(f[4].c_str());
  return true;
}

std::vector<std::string> ReadPosDeviceNames(const std::string& word) {
  std::vector<std::string> names;
  // The list starts complete with default names, and the two files below only replace entries, so
  // the result has kPosDeviceCount names even if neither file exists.
  for (int n = 1; n <= kPosDeviceCount; ++n) names.push_back(DefaultPosName(word, n));

  const std::string posWatch = WinFile(kPosWatchIni);
  const int version = ReadIniInt(posWatch, "Listen_Setup", "Version", 1);
  if (version == 1 || version == 2) {
    for (int i = 1; i <= kPosDeviceCount; ++i) {
      char key[8];
      snprintf(key, sizeof(key), "%d", i);
      int device = 0;
      std::string name;
      if (!ParsePosWatchEntry(version, ReadIniText(posWatch, "Listen_Setup", key), &device, &name))
        continue;
      // The number comes from the file and becomes an index below, so it must be checked first.
      // Devices count from 1 here: device 3 fills names[2].
      if (device < 1 || device > kPosDeviceCount) continue;
      // If two entries name the same device, the later one wins, even when its name is empty and
      // brings the default back.
      names[device - 1] = name.empty() ? DefaultPosName(word, device) : name;
    }
  }

  // The counts come from the file: only the sections and keys it holds are read, in order.
  const std::string talwt = WinFile(kTalwtIni);
  const int ports = ReadIniInt(talwt, "Main", "PortNum", 0);
  // PortNum limits the port number rather than counting sections. With PortNum 3 and the sections
  // Port1 and Port7, only Port1 is read.
  for (int p : NumberedNames(IniNames(talwt, nullptr), "Port", ports)) {
    char section[24];
    snprintf(section, sizeof(section), "Port%d", p);
    const std::vector<std::string> setup = SplitCommaList(ReadIniText(talwt, section, "Setup"));
    if (setup.empty()) continue;  // empty first field: port skipped
    const int devices = ReadIniInt(talwt, section, "DeviceNum", 0);
    for (int d : NumberedNames(IniNames(talwt, section), "Device", devices)) {
      char key[24];
      snprintf(key, sizeof(key), "Device%d", d);
      int slot = 0;
      std::string name;
      if (!ParseTalwtDevice(ReadIniText(talwt, section, key), &slot, &name)) continue;
      // Slots count from zero, so slot 2 fills names[2] with no subtraction.
      if (slot < 0 || slot >= kPosDeviceCount) continue;
      // This pass runs second, so its name replaces one taken from the first file. No default is
      // needed, because the split never returns an empty name field.
      names[slot] = name;
    }
  }
  return names;
}

std::vector<std::string> ReadPosDeviceNames() { return ReadPosDeviceNames(ReadPosWord()); }

// ---- POS list font ---------------------------------------------------------------------

bool ApplyFontSetting(const std::string& text, LOGFONTA* lf) {
  const std::vector<std::string> f = SplitCommaList(text);
  // All seven fields must be present although only the first and the seventh are used. On failure
  // lf is unchanged; on success its other members, such as the height, keep the caller's values.
  if (f.size() < 7) return false;
  // Cuts a long face name so that it fits the fixed array together with its terminator.
  lstrcpynA(lf->lfFaceName, f[0].c_str(), LF_FACESIZE);
  lf->lfCharSet = static_cast<BYTE>(atoi(f[6].c_str()));
  return true;
}

bool ReadPosListFont(bool bUseTalLan, LOGFONTA* lf) {
  const std::string file = WinFile(bUseTalLan ? kTalLanWinIni : kPosWatchIni);
  return ApplyFontSetting(ReadIniText(file, "Typer_Setup", "Font"), lf);
}

bool UseTalLanFont(bool bNetwork, WORD wDBMode) { return bNetwork || wDBMode == 4; }

// ---- Cameras, database locations, hand-off switches --------------------------------------

int CameraNameCount(WORD wDBMode) { return wDBMode == 4 ? 64 : 16; }

// The result has one name for each camera, with camera 1 at index 0. Where Naming is absent, the
// section name, such as "Camera 3", serves as the camera name.
std::vector<std::string> ReadCameraNames(int nCount) {
  const std::string file = WinFile(kTalMultiIni);
  std::vector<std::string> names;
  for (int i = 1; i <= nCount; ++i) {
    char section[24];
    snprintf(section, sizeof(section), "Camera %d", i);
    names.push_back(ReadIniText(file, section, "Naming", section));
  }
  return names;
}

std::string ReadTalMultiLocation() { return ReadIniText(WinFile("TalMulti.ini"), "MDB", "Location"); }
std::string ReadTalLanLocation() { return ReadIniText(HostFile(kTalLanHostIni), "MDB", "Location"); }

// The section name must stay spelled this way, since the lookup has to match the text in the file.
bool ReadForceReplex600() {
  return ReadIniInt(HostFile(kTalLanHostIni), "SearchDlg Seting", "ForceReplex600", 0) != 0;
}

bool ReadForceEzReplex600() {
  return ReadIniInt(HostFile(kTalLanHostIni), "SearchDlg Seting", "ForceEzReplex600", 0) != 0;
}

// ---- Panel and skin style -----------------------------------------------------------------

namespace {
// Cached panel class and the flag telling whether it has been worked out.
volatile LONG s_nPanelClass = 0;
volatile LONG s_bPanelClassKnown = 0;
}  // namespace

// -1 stands for "not configured"; any other number is returned unchanged. Without a setting, both
// dimensions must exceed the limits: 1024 by 600 gives 0, and 1032 by 776 gives 1.
int PanelClassFrom(int nRes, int cxMaximized, int cyMaximized) {
  if (nRes != -1) return nRes;
  return (cxMaximized > 800 && cyMaximized > 600) ? 1 : 0;
}

int GetPanelResClass() {
  if (!s_bPanelClassKnown) {
    const int nRes = ReadIniInt(WinFile(kTalPalIni), "Panel", "nRes", -1);
    s_nPanelClass = PanelClassFrom(nRes, GetSystemMetrics(SM_CXMAXIMIZED),
                                   GetSystemMetrics(SM_CYMAXIMIZED));
    // Set after the value is stored; in the reverse order another thread could see the flag and
    // return the old value.
    s_bPanelClassKnown = 1;
  }
  return s_nPanelClass;
}

// Only clears the flag, so the next GetPanelResClass reads the file and the screen metrics again.
void ResetPanelResClass() { s_bPanelClassKnown = 0; }

// A view size of zero or less gives 0 whatever the panel. Any positive size gives 2 for panel
// class 1 and above, and 1 for the rest.
int InitialSizeMode(int nPanelClass, int nViewSize) {
  if (nViewSize <= 0) return 0;
  return nPanelClass >= 1 ? 2 : 1;
}

std::string ReadSkinStyle() {
  std::string file = HostFile(kTalPalSkinIni);
  // The choice depends on whether the host file exists, not on its content. If it exists without a
  // Style key, the built-in style is used and the Windows folder is not consulted.
  if (!FileExists(file)) file = WinFile(kTalPalSkinIni);
  return ReadIniText(file, "Skin", "Style", "Metal_Style");
}

// ---- ReplexService.ini --------------------------------------------------------------------

std::string ReplexServicePath(bool bNetwork, WORD wDBMode) {
  std::string path = bNetwork ? ConfigFilePath(kReplexServiceIni, Placement::WindowsFolder)
                              : HostFile(kReplexServiceIni);
  // Mode 4 overrides the choice above with a fully spelled out Windows folder path. If that folder
  // cannot be determined, the earlier choice stands.
  if (wDBMode == 4) {
    std::string explicitPath = ConfigFilePath(kReplexServiceIni, Placement::WindowsFolderExplicit);
    if (!explicitPath.empty()) path = explicitPath;
  }
  return path;
}

bool WriteReplexRequest(const std::string& path, int nCamera, const SYSTEMTIME& start,
                        const SYSTEMTIME& end, int nDst) {
  const char kSection[] = "AdvanceDlg";
  // One-bit mask as "%d"; cameras 32..63 (local mode) do not fit an int and are written
  // as the 64-bit value instead of an overflowed shift.
  char mask[24] = "0";
  // Camera 3 is written as "8". Camera 31 sets the sign bit and is written as "-2147483648", so a
  // reader must take the value as a bit pattern. A number outside 0 to 63 leaves the mask at "0".
  if (nCamera >= 0 && nCamera < 32)
    snprintf(mask, sizeof(mask), "%d", static_cast<int>(1u << nCamera));
  else if (nCamera >= 32 && nCamera < 64)
    snprintf(mask, sizeof(mask), "%llu", 1ull << nCamera);
  // The return value reports this write alone; the results of the writes that follow are not
  // checked.
  const bool ok = WriteIniText(path, kSection, "Camera", mask);
  WriteIniText(path, kSection, "AutoPlay", "0");
  const struct {
    const char* prefix;
    const SYSTEMTIME* t;
  } times[] = {{"Start_", &start}, {"End_", &end}};
  // Prefix and field name together form the key, from "Start_Year" to "End_Millisecond", so both
  // times share one section without clashing.
  for (const auto& t : times) {
    const struct {
      const char* name;
      WORD value;
    } fields[] = {{"Year", t.t->wYear},     {"Month", t.t->wMonth},   {"Day", t.t->wDay},
                  {"Hour", t.t->wHour},     {"Minute", t.t->wMinute}, {"Second", t.t->wSecond},
                  {"Millisecond", t.t->wMilliseconds}};
    for (const auto& f : fields) {
      WriteIniInt(path, kSection, (std::string(t.prefix) + f.name).c_str(), f.value);
    }
  }
  // A negative value is stored as 0.
  WriteIniInt(path, kSection, "DST", nDst < 0 ? 0 : nDst);
  return ok;
}

}  // namespace ts
