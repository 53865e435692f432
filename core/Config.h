// Catalogue of the INI files the library reads and writes: file names, placements,
// sections, keys, value forms, defaults and limits. Everything goes through the
// Windows private-profile functions.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace ts {

// ---- Placements -----------------------------------------------------------------

// Folders used to place the files. Empty members take the process defaults:
// windowsDir empty = bare names for the Windows folder (the profile functions resolve
// them) and GetWindowsDirectoryA for the explicit placement; hostDir empty = the host
// folder of the module (GetAppPath). Both, when set, end with a backslash.
struct ConfigPaths {
  std::string windowsDir;
  std::string hostDir;
};
void SetConfigPaths(const ConfigPaths& paths);
const ConfigPaths& GetConfigPaths();

enum class Placement { WindowsFolder, HostFolder, WindowsFolderExplicit };

// Host folder with trailing backslash.
std::string HostFolder();
// Windows folder with trailing backslash (GetWindowsDirectoryA unless injected); empty
// when it cannot be determined.
std::string WindowsFolderExplicit();
// The path handed to the profile functions for a file in the given placement.
std::string ConfigFilePath(const char* pszFile, Placement where);

// File names.
extern const char kTillscopeIni[];       // "Tillscope.ini", Windows folder
extern const char kTillscopeDebugIni[];  // "Tillscope_Debug.ini", Windows folder
extern const char kPosWatchIni[];        // "POSWatch.ini", Windows folder
extern const char kTalwtIni[];           // "talwt.ini", Windows folder
extern const char kPosTailorIni[];       // "POSTailor.ini", host folder
extern const char kTalMultiIni[];        // "TalMulti.INI", Windows folder
extern const char kTalLanHostIni[];      // "TalLAN.ini", host folder
extern const char kTalLanWinIni[];       // "TalLan.ini", Windows folder
extern const char kTalPalIni[];          // "TalPal.ini", Windows folder (panel)
extern const char kTalPalSkinIni[];      // "TalPal.INI", host folder else Windows folder (skin)
extern const char kReplexServiceIni[];   // "ReplexService.ini"

// ---- Value forms ------------------------------------------------------------------

// Comma list: fields from the left; an empty field ends the parse.
std::vector<std::string> SplitCommaList(const std::string& text);
// atoi of each field of a comma list.
std::vector<int> CommaListNumbers(const std::string& text);

// Text value, at most 259 characters.
std::string ReadIniText(const std::string& file, const char* section, const char* key,
                        const char* def = "");
// Integer value (GetPrivateProfileIntA); the default applies when the key or file is
// missing.
int ReadIniInt(const std::string& file, const char* section, const char* key, int def);
// Names of the sections of a file (section null) or of the keys of a section.
std::vector<std::string> IniNames(const std::string& file, const char* section);
// The numbers n of the names "<prefix>n" (case-insensitive) with 1 <= n <= nMax, ascending.
std::vector<int> NumberedNames(const std::vector<std::string>& names, const char* prefix, int nMax);
bool WriteIniText(const std::string& file, const char* section, const char* key,
                  const std::string& value);
bool WriteIniInt(const std::string& file, const char* section, const char* key, int value);

// ---- Tillscope.ini (the library's own settings) ------------------------------------

int ReadViewSize();           // "DefaultSetting" "ViewSize", 0 = 320x240, 1 = 640x480
bool ReadShowAdvSearch();     // "DefaultSetting" "ShowAdvSearch"
void WriteViewSize(int nViewSize);
void WriteShowAdvSearch(bool bShow);
const int kMaxFavoriteTexts = 100;
const int kMaxRecentTexts = 10;
// Favourite texts ("nFavoriteText", "Text%d"), at most 100, empty values skipped.
std::vector<std::string> ReadFavoriteTexts();
// Writes "nFavoriteText" and "Text1".."Textn"; longer earlier lists keep their keys.
void WriteFavoriteTexts(const std::vector<std::string>& texts);
// Remembered find texts ("SearchWord" "Num", "1".."10"), empty values skipped.
std::vector<std::string> ReadRecentTexts();
// Writes at most 10 texts.
void WriteRecentTexts(const std::vector<std::string>& texts);
int ReadDebugLoadUI();   // "Debug" "LoadUI" (= 1: skin reload menu)
int ReadDebugUseMenu();  // "Debug" "UseMenu" (= 1: size menu)

// "Export": the evidence and CSV exports.
struct ExportConfig {
  std::string strFolder;     // "Folder": last folder used; default DefaultExportFolder()
  bool bAsk = true;          // "Ask": 0 = no folder dialog, straight to Folder
  int nMarginSec = 30;       // "Margin": around a line outside any transaction, 0..3600
  int nVideoMarginSec = 5;   // "VideoMargin": before and after the span's records, 0..600
  int nJpegQuality = 90;     // "JpegQuality": 1..100
};
ExportConfig ReadExportConfig();
void WriteExportFolder(const std::string& folder);
// The user's Documents folder + "Tillscope Evidence" (empty when the system names none).
std::string DefaultExportFolder();

// ---- Tillscope_Debug.ini ------------------------------------------------------------

// One overlay of the "Last Position" record into file (the window's is the Windows
// folder's Tillscope_Debug.ini): ".bMove", ".pt320Set"/".pt640Set", ".pt320Get"/".pt640Get",
// ".Visible", rectangles as left, top, width, height.
void WriteOverlayRecord(const std::string& file, const char* pszOverlay, bool bMove, bool bSize320,
                        const RECT& rcSet, const RECT& rcGet, bool bVisible);

// ---- POS device names ----------------------------------------------------------------

const int kPosDeviceCount = 16;

// "DeivceNewModify" of POSTailor.ini: the customised word when "IsUseCusText" is 1,
// else builtinWord (string 177 "POS").
std::string ReadPosWord(const std::string& builtinWord = "POS");
// "%s %d" of the word and n.
std::string DefaultPosName(const std::string& word, int n);

// POSWatch.ini "Listen_Setup" "Version" (default 1).
int ReadPosWatchVersion();
// One device entry of the given layout version. On success: pnDevice = the POS device
// number as written (1-based, not range checked), *pName = display name, empty when
// it was missing (the caller substitutes the default name), cut to 255 characters.
bool ParsePosWatchEntry(int nVersion, const std::string& entry, int* pnDevice, std::string* pName);
// One talwt.ini "Device%d" entry: true when the flag is exactly "1"; pnSlot = slot
// (0-based), *pName = name cut to 32 characters.
bool ParseTalwtDevice(const std::string& entry, int* pnSlot, std::string* pName);

// The 16 display names of the POS devices: defaults from the word, then POSWatch.ini,
// then talwt.ini.
std::vector<std::string> ReadPosDeviceNames(const std::string& word);
std::vector<std::string> ReadPosDeviceNames();  // word from ReadPosWord()

// ---- POS list font ---------------------------------------------------------------------

// Applies a "Font" value (face, five skipped fields, character set) to lf: face name and
// character set only. False (lf untouched) when the face or any field up to the seventh
// is missing.
bool ApplyFontSetting(const std::string& text, LOGFONTA* lf);
// "Typer_Setup" "Font" of TalLan.ini (bUseTalLan) or POSWatch.ini applied to lf.
bool ReadPosListFont(bool bUseTalLan, LOGFONTA* lf);
// TalLan.ini is used in network-client mode or database mode 4.
bool UseTalLanFont(bool bNetwork, WORD wDBMode);

// ---- Cameras, database locations, hand-off switches --------------------------------------

// Number of camera names read by the quick search window: 64 in database mode 4, else 16.
int CameraNameCount(WORD wDBMode);
// "Naming" of "Camera %d" of TalMulti.INI for cameras 1..nCount (default the section name).
std::vector<std::string> ReadCameraNames(int nCount);
std::string ReadTalMultiLocation();   // TalMulti.ini "MDB" "Location"
std::string ReadTalLanLocation();     // TalLAN.ini (host folder) "MDB" "Location"
bool ReadForceReplex600();            // TalLAN.ini "SearchDlg Seting" "ForceReplex600"
bool ReadForceEzReplex600();          // TalLAN.ini "SearchDlg Seting" "ForceEzReplex600"

// ---- Panel and skin style (TalPal) -------------------------------------------------------

// Class from a "nRes" value and the maximised-window size: -1 = worked out (1 when wider
// than 800 and taller than 600, else 0); anything else unchanged.
int PanelClassFrom(int nRes, int cxMaximized, int cyMaximized);
// Panel resolution class, worked out once per process.
int GetPanelResClass();
void ResetPanelResClass();  // forget the cached class (settings changed, tests)
// Initial size mode from the panel class and "ViewSize": 0 = 320, 1 = 640, 2 = 640Ex.
int InitialSizeMode(int nPanelClass, int nViewSize);
// "Skin" "Style" of TalPal.INI: host folder when the file exists there, else Windows
// folder; default "Metal_Style".
std::string ReadSkinStyle();

// ---- ReplexService.ini --------------------------------------------------------------------

// Host folder; bare name in network-client mode; explicit Windows folder in database
// mode 4 (when that fails, the earlier choice stands).
std::string ReplexServicePath(bool bNetwork, WORD wDBMode);
// Writes the request of section "AdvanceDlg" in order; false when the first key
// ("Camera") could not be written (later results are ignored).
bool WriteReplexRequest(const std::string& path, int nCamera, const SYSTEMTIME& start,
                        const SYSTEMTIME& end, int nDst);

}  // namespace ts
