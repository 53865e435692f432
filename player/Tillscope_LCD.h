// Video player window: shows one recording at a time through the decoding engine,
// finds the frame of a time, plays on a one-shot timer and tells its host window
// the time of every played frame. Also the placement of the video screen and the
// time display panel for each window size.
#pragma once
#include <windows.h>

#include <string>

#include "ui/Window.h"
#include "player/PlayerHost.h"
#include "recordings/Tillscope_AVI.h"

// ---- Time rules of the player (pure) -------------------------------------------------
namespace lcdtime {

// Marks the absence of a time: 9999-99-99 99:99:99.999.
SYSTEMTIME EmptyTime();
bool IsEmpty(const SYSTEMTIME& t);
// A frame time before the file's begin in a file that runs past midnight takes the
// date of the file's end (the later stamps carry no date).
SYSTEMTIME MidnightRule(const SYSTEMTIME& t, const SYSTEMTIME& fileBegin, const SYSTEMTIME& fileEnd);
// Timer period for the gap between two frame times: the milliseconds part of the gap
// when its seconds part is 0, else 1000 ms.
int TimerPeriodMs(const SYSTEMTIME& from, const SYSTEMTIME& to);
// Interpolated frame of t between begin (frame 0) and end (frame nFrames - 1).
int EstimateFrame(const SYSTEMTIME& t, const SYSTEMTIME& begin, const SYSTEMTIME& end, int nFrames);

}  // namespace lcdtime

// ---- Engine as the player uses it ---------------------------------------------------------
class ILcdEngine {
 public:
  virtual ~ILcdEngine() = default;
  virtual int Open(const char* pszPath, const RECT& rc, CTillscopeAviOwner* pOwner, int nCreate) = 0;
  virtual void Close() = 0;
  virtual bool Create(const RECT& rc, CTillscopeAviOwner* pOwner) = 0;
  virtual void Move(int left, int top, int width, int height) = 0;
  virtual void Hide() = 0;
  virtual void Redraw(bool bSequential) = 0;
  virtual SYSTEMTIME FrameTime(int nFrame) = 0;
  virtual HWND Hwnd() const = 0;
};

// ---- Placement by window size (pure) ---------------------------------------------------
// A skin entry as the layout reads it: usable flag, position for the current window
// size in window coordinates, and size.
struct LcdSkinRect {
  bool bUsable = false;
  int x = 0, y = 0, cx = 0, cy = 0;
};

enum { LCD_LABEL_DATE = 0, LCD_LABEL_TIME, LCD_LABEL_CAM, LCD_LABEL_STATE, LCD_LABELS };

struct LcdLayoutInput {
  int nSizeMode = 0;            // 0: 320, 1: 640, 2: 640Ex
  int nLayoutWidth = 0;         // window width the 320 layout centres in
  LcdSkinRect frameArea;        // "Avi Frame Area"
  LcdSkinRect aviArea;          // "Avi Area"
  LcdSkinRect panel;            // "DateTimeLCD"
  LcdSkinRect labels[LCD_LABELS];  // "Text_LCD_Date", "Text_LCD_Time", "Text_LCD_Cam", "Text_LCD_State"
  SIZE panelSize{};             // present size of the panel (kept without a skin entry)
};

struct LcdLayout {
  RECT frameArea{};             // in the window
  RECT video{};                 // in the frame area
  RECT panel{};                 // in the window
  bool bMoveLabel[LCD_LABELS] = {};
  RECT labels[LCD_LABELS] = {};  // in the panel
};

LcdLayout ComputeLcdLayout(const LcdLayoutInput& in);

class CTillscope_LCD;
// Applies the layout: frame area, video screen, panel and its labels (null handles are
// left alone; labels in the coordinates of their parent).
void PlaceVideoControls(const LcdLayoutInput& in, HWND hFrameArea, CTillscope_LCD* pPlayer, HWND hPanel,
                        const HWND hLabels[LCD_LABELS]);
// The "Last Position" record of the placement in the diagnostic file pszDebugIni: skin
// rectangles and the controls' places (the window writes it once at the end of a pass).
void WriteVideoPlacementRecord(const LcdLayoutInput& in, HWND hPanel, const HWND hLabels[LCD_LABELS],
                               const char* pszDebugIni);

// ---- The player window ----------------------------------------------------------------------
class CTillscope_LCD : public ui::Window, public CTillscopeAviOwner {
  UI_DECLARE_MESSAGE_MAP()

 public:
  enum { STATE_NONE = 0, STATE_STOPPED = 1, STATE_PLAYING = 2, STATE_ENDED = 3 };
  static const UINT_PTR kTimerId = 1;

  CTillscope_LCD();
  ~CTillscope_LCD() override;

  // Who is told about played frames and the end of playback.
  void SetHost(IPlayerHost* pHost) { m_pHost = pHost; }
  // Replaces the decoding engine (tests); null goes back to m_Engine.
  void UseEngine(ILcdEngine* pEngine);

  BOOL Create(UINT nId, int x, int y, int cx, int cy, HWND hParent);
  void Show();
  void Place(int x, int y, int cx, int cy);
  int OpenRecording(const char* pszPath, int nOpen);
  void CloseRecording();
  int SetFrame(int nFrame);
  int GetState() const { return m_nState; }
  int FrameTime(int nFrame, SYSTEMTIME* pTime);
  int PreviousFrameTime(SYSTEMTIME* pTime);
  int SeekNearest(SYSTEMTIME* pTime, bool bForward);
  int SeekAtOrAfter(SYSTEMTIME* pTime);
  void Play(const SYSTEMTIME& from, const SYSTEMTIME& to);
  void Pause();
  void Redraw(bool bErase);
  void LoadCodecs(const std::string& hostFolder) { m_Engine.LoadCodecs(hostFolder); }
  void SetCodecExtraData(const void* pData, int nLength) { m_Engine.SetCodecExtraData(pData, nLength); }

  // One playback step (timer 1).
  void PlaybackStep();

  // ---- What the player shows and plays --------------------------------------------------
  // A file is open (it has frames).
  bool IsOpen() const { return m_nFrames > 0; }
  // A file is open and t lies within its first and last frame times.
  bool Covers(const SYSTEMTIME& t) const;
  int FrameCount() const { return m_nFrames; }  // 0: no file open
  int CurrentFrame() const { return m_nCurFrame; }
  // Times of the first and last frame; the empty time without a file.
  const SYSTEMTIME& FileBegin() const { return m_FileBegin; }
  const SYSTEMTIME& FileEnd() const { return m_FileEnd; }
  const SYSTEMTIME& CurTime() const { return m_CurTime; }      // frame chosen by the last seek
  const SYSTEMTIME& ShownTime() const { return m_ShownTime; }  // last shown (seek, frame set, step)
  int TimerPeriod() const { return m_nInterval; }              // ms; 0 when not playing
  bool Ended() const { return m_bEnded; }                      // cleared by every seek
  bool TimerRunning() const { return m_bTimerOn; }
  // Placement in the parent as last given (right = width, bottom = height), and the
  // engine's rectangle (0, 0, width, height).
  const RECT& Placement() const { return m_Rect; }
  const RECT& ClientRect() const { return m_ClientRect; }
  HWND EngineWindow() const { return m_Engine.m_hWnd; }

  // The values above that a caller reads together, as one snapshot.
  struct Snapshot {
    int nState = STATE_NONE;
    int nFrames = 0;
    int nCurFrame = 0;
    SYSTEMTIME FileBegin{}, FileEnd{}, CurTime{}, ShownTime{};
  };
  Snapshot State() const;

  // CTillscopeAviOwner
  int AviCurrentFrame() const override { return m_nCurFrame; }
  HWND AviOwnerHwnd() const override { return m_hWnd; }

 protected:
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM);
  LRESULT OnTimer(WPARAM, LPARAM);
  LRESULT OnSetCursor(WPARAM, LPARAM);

 private:
  SYSTEMTIME RuledFrameTime(int nFrame);
  int Seek(SYSTEMTIME* pTime, int nMode);
  void ResetTimes();
  void StartTimer();
  void StopTimer();
  void DrawCurrent(bool bSequential);

  CTillscope_AVI m_Engine;
  HWND m_pParent = nullptr;
  RECT m_Rect{};                 // x, y, width, height (right = width, bottom = height)
  RECT m_ClientRect{};
  int m_nFrames = 0;
  int m_nCurFrame = 0;
  SYSTEMTIME m_FileBegin, m_FileEnd, m_CurTime;
  SYSTEMTIME m_PlayFrom{}, m_PlayTo{}, m_ShownTime{};
  int m_nState = STATE_NONE;
  int m_nInterval = 0;
  bool m_bEnded = false;
  bool m_bTimerOn = false;
  HCURSOR m_hCursor = nullptr;
  const SYSTEMTIME m_EmptyTime;
  ILcdEngine* m_pEngine;
  ILcdEngine* m_pAviAdapter;
  IPlayerHost* m_pHost = nullptr;
  HBRUSH m_hBlueBrush = nullptr;
};
