// Video player window.
#include "player/Tillscope_LCD.h"

#include <algorithm>
#include <cstring>

#include "core/Config.h"
#include "recordings/VideoTime.h"

// ---- Time rules ---------------------------------------------------------------------------

namespace lcdtime {

SYSTEMTIME EmptyTime() {
  SYSTEMTIME t{};
  t.wYear = 9999;
  t.wMonth = 99;
  t.wDay = 99;
  t.wHour = 99;
  t.wMinute = 99;
  t.wSecond = 99;
  t.wMilliseconds = 999;
  return t;
}

bool IsEmpty(const SYSTEMTIME& t) { return vtime::Compare(t, EmptyTime()) == 0; }

SYSTEMTIME MidnightRule(const SYSTEMTIME& t, const SYSTEMTIME& fileBegin, const SYSTEMTIME& fileEnd) {
  SYSTEMTIME r = t;
  if (vtime::Compare(t, fileBegin) < 0 && !vtime::SameDate(fileBegin, fileEnd)) {
    r.wYear = fileEnd.wYear;
    r.wMonth = fileEnd.wMonth;
    r.wDay = fileEnd.wDay;
  }
  return r;
}

int TimerPeriodMs(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  long long gap = vtime::DiffMs(to, from);
  if (gap < 0) gap = -gap;  // frame times running backwards: size of the gap
  const long long seconds = gap / 1000 % 60;
  return seconds == 0 ? static_cast<int>(gap % 1000) : 1000;
}

int EstimateFrame(const SYSTEMTIME& t, const SYSTEMTIME& begin, const SYSTEMTIME& end, int nFrames) {
  const long long span = vtime::DiffMs(end, begin);
  const long long offset = vtime::DiffMs(t, begin);
  if (span <= 0 || nFrames <= 1) return 0;
  long long f = offset * (nFrames - 1) / span;
  if (f < 0) f = 0;
  if (f > nFrames - 1) f = nFrames - 1;
  return static_cast<int>(f);
}

}  // namespace lcdtime

// ---- Engine adapter -----------------------------------------------------------------------

namespace {

class AviEngineAdapter : public ILcdEngine {
 public:
  explicit AviEngineAdapter(CTillscope_AVI& engine) : m_engine(engine) {}
  int Open(const char* pszPath, const RECT& rc, CTillscopeAviOwner* pOwner, int nCreate) override {
    return m_engine.Open(pszPath, rc, pOwner, nCreate);
  }
  void Close() override { m_engine.Close(); }
  bool Create(const RECT& rc, CTillscopeAviOwner* pOwner) override { return m_engine.Create(rc, pOwner); }
  void Move(int left, int top, int width, int height) override { m_engine.Move(left, top, width, height); }
  void Hide() override { m_engine.Hide(); }
  void Redraw(bool bSequential) override { m_engine.Redraw(bSequential); }
  SYSTEMTIME FrameTime(int nFrame) override { return m_engine.FrameTime(nFrame); }
  HWND Hwnd() const override { return m_engine.m_hWnd; }

 private:
  CTillscope_AVI& m_engine;
};

const char kLcdClass[] = "Tillscope_LCD";
const COLORREF kBlue = 0xff0000;

bool EndsWithAvi(const char* pszPath) {
  if (!pszPath) return false;
  const size_t n = strlen(pszPath);
  if (n < 4) return false;
  char tail[5] = {};
  for (int i = 0; i < 4; ++i) tail[i] = static_cast<char>(tolower(static_cast<unsigned char>(pszPath[n - 4 + i])));
  return strcmp(tail, ".avi") == 0;
}

}  // namespace

// ---- Window ----------------------------------------------------------------------------------

UI_BEGIN_MESSAGE_MAP(CTillscope_LCD, ui::Window)
UI_MESSAGE(WM_PAINT, OnPaint)
UI_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
UI_MESSAGE(WM_TIMER, OnTimer)
UI_MESSAGE(WM_SETCURSOR, OnSetCursor)
UI_END_MESSAGE_MAP(ui::Window)

CTillscope_LCD::CTillscope_LCD()
    : m_FileBegin(lcdtime::EmptyTime()),
      m_FileEnd(lcdtime::EmptyTime()),
      m_CurTime(lcdtime::EmptyTime()),
      m_EmptyTime(lcdtime::EmptyTime()) {
  m_pAviAdapter = new AviEngineAdapter(m_Engine);
  m_pEngine = m_pAviAdapter;
  m_hCursor = LoadCursorA(nullptr, IDC_ARROW);
}

CTillscope_LCD::~CTillscope_LCD() {
  StopTimer();
  HWND hWnd = m_hWnd;
  if (hWnd) {
    Detach();
    DestroyWindow(hWnd);
  }
  if (m_hBlueBrush) DeleteObject(m_hBlueBrush);
  delete m_pAviAdapter;
}

void CTillscope_LCD::UseEngine(ILcdEngine* pEngine) { m_pEngine = pEngine ? pEngine : m_pAviAdapter; }

bool CTillscope_LCD::Covers(const SYSTEMTIME& t) const {
  return IsOpen() && vtime::Compare(t, m_FileBegin) >= 0 && vtime::Compare(t, m_FileEnd) <= 0;
}

CTillscope_LCD::Snapshot CTillscope_LCD::State() const {
  Snapshot s;
  s.nState = m_nState;
  s.nFrames = m_nFrames;
  s.nCurFrame = m_nCurFrame;
  s.FileBegin = m_FileBegin;
  s.FileEnd = m_FileEnd;
  s.CurTime = m_CurTime;
  s.ShownTime = m_ShownTime;
  return s;
}

BOOL CTillscope_LCD::Create(UINT nId, int x, int y, int cx, int cy, HWND hParent) {
  if (!m_hWnd) {
    if (!m_hBlueBrush) m_hBlueBrush = CreateSolidBrush(kBlue);
    HINSTANCE hInst = ui::ResourceModule();
    WNDCLASSA wc{};
    if (!GetClassInfoA(hInst, kLcdClass, &wc)) {
      wc = WNDCLASSA{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = hInst;
      wc.hbrBackground = CreateSolidBrush(kBlue);  // owned by the class
      wc.lpszClassName = kLcdClass;
      if (!RegisterClassA(&wc)) return FALSE;
    }
    HWND hWnd = CreateWindowExA(0, kLcdClass, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, cx, cy,
                                hParent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nId)), hInst, nullptr);
    if (!hWnd) return FALSE;
    if (!Attach(hWnd)) {
      DestroyWindow(hWnd);
      return FALSE;
    }
    m_Rect = RECT{x, y, cx, cy};
    m_pParent = hParent;
    m_ClientRect = RECT{0, 0, cx, cy};
  }
  Show();
  return TRUE;
}

void CTillscope_LCD::Show() {
  if (m_hWnd) ShowWindow(m_hWnd, SW_SHOW);
  m_pEngine->Create(m_ClientRect, this);
  if (HWND hEngine = m_pEngine->Hwnd()) ShowWindow(hEngine, SW_SHOW);
}

void CTillscope_LCD::Place(int x, int y, int cx, int cy) {
  const bool bChanged = m_Rect.left != x || m_Rect.top != y || m_Rect.right != cx || m_Rect.bottom != cy;
  if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
  if (m_nFrames > 0) m_pEngine->Hide();
  if (bChanged) {
    if (m_hWnd) MoveWindow(m_hWnd, x, y, cx, cy, TRUE);
    m_Rect = RECT{x, y, cx, cy};
    m_ClientRect = RECT{0, 0, cx, cy};
    m_pEngine->Move(0, 0, cx, cy);
  }
  Show();
  if (m_nFrames <= 0) CloseRecording();
}

void CTillscope_LCD::ResetTimes() {
  m_FileBegin = m_FileEnd = m_CurTime = m_EmptyTime;
}

int CTillscope_LCD::OpenRecording(const char* pszPath, int nOpen) {
  if (nOpen != 1 || !EndsWithAvi(pszPath)) {
    CloseRecording();
    return 0;
  }
  m_nCurFrame = m_nFrames = 0;
  ResetTimes();
  m_nInterval = 0;
  m_nFrames = m_pEngine->Open(pszPath, m_ClientRect, this, 1);
  if (m_nFrames > 0) {
    m_FileBegin = m_pEngine->FrameTime(0);
    m_FileEnd = m_pEngine->FrameTime(m_nFrames - 1);
    // A last frame without a time leaves the file's span unknown: not playable.
    if (vtime::IsZero(m_FileEnd)) {
      m_pEngine->Close();
      ResetTimes();
      m_nFrames = 0;
    } else {
      if (vtime::Compare(m_FileBegin, m_FileEnd) > 0) m_FileEnd = vtime::AddMs(m_FileEnd, 86400000);
      if (vtime::Compare(m_FileBegin, m_FileEnd) == 0) m_FileEnd = vtime::AddMs(m_FileBegin, 1000);
    }
  }
  if (m_nFrames <= 0) {
    CloseRecording();
    return 0;
  }
  return m_nFrames;
}

void CTillscope_LCD::CloseRecording() {
  m_pEngine->Close();
  m_pEngine->Hide();
  ResetTimes();
  m_nCurFrame = m_nFrames = m_nInterval = 0;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CTillscope_LCD::DrawCurrent(bool bSequential) { m_pEngine->Redraw(bSequential); }

int CTillscope_LCD::SetFrame(int nFrame) {
  if (m_nFrames <= 0) return 0;
  m_nCurFrame = std::max(0, std::min(nFrame, m_nFrames - 1));
  m_ShownTime = m_pEngine->FrameTime(m_nCurFrame);
  DrawCurrent(false);
  return 1;
}

SYSTEMTIME CTillscope_LCD::RuledFrameTime(int nFrame) {
  return lcdtime::MidnightRule(m_pEngine->FrameTime(nFrame), m_FileBegin, m_FileEnd);
}

int CTillscope_LCD::FrameTime(int nFrame, SYSTEMTIME* pTime) {
  if (m_nFrames <= 0 || !pTime) return 0;
  *pTime = m_pEngine->FrameTime(nFrame);
  if (vtime::Compare(*pTime, m_FileBegin) < 0) {
    if (vtime::SameDate(m_FileBegin, m_FileEnd)) return 0;
    *pTime = lcdtime::MidnightRule(*pTime, m_FileBegin, m_FileEnd);
  }
  return 1;
}

int CTillscope_LCD::PreviousFrameTime(SYSTEMTIME* pTime) {
  if (m_nFrames <= 0 || m_nCurFrame <= 1 || !pTime) return 0;
  *pTime = RuledFrameTime(m_nCurFrame - 1);
  return 1;
}

int CTillscope_LCD::SeekNearest(SYSTEMTIME* pTime, bool bForward) { return Seek(pTime, bForward ? 1 : 0); }

int CTillscope_LCD::SeekAtOrAfter(SYSTEMTIME* pTime) { return Seek(pTime, 2); }

// nMode 0: nearest, 1: nearest but always the next frame, 2: at or after.
int CTillscope_LCD::Seek(SYSTEMTIME* pTime, int nMode) {
  if (m_nFrames <= 0 || !pTime) return 0;
  const SYSTEMTIME requested = *pTime;
  SYSTEMTIME t = requested;
  const int last = m_nFrames - 1;
  m_bEnded = false;
  if (vtime::Compare(t, m_FileBegin) < 0) {
    t = m_CurTime = m_FileBegin;
    m_nCurFrame = 0;
  } else if (vtime::Compare(t, m_FileEnd) >= 0) {
    m_CurTime = m_FileEnd;
    m_nCurFrame = last;
    t = m_FileEnd;
  } else {
    int f = lcdtime::EstimateFrame(t, m_FileBegin, m_FileEnd, m_nFrames);
    SYSTEMTIME tf = RuledFrameTime(f);
    int prev = f, next = f;
    SYSTEMTIME tPrev = tf, tNext = tf;
    const int c = vtime::Compare(tf, t);
    if (c < 0) {
      while (f < last && vtime::Compare(tf, t) < 0) tf = RuledFrameTime(++f);
      next = f;
      tNext = tf;
      prev = std::max(0, f - 1);
      tPrev = RuledFrameTime(prev);
    } else if (c > 0) {
      while (f > 0 && vtime::Compare(tf, t) >= 0) tf = RuledFrameTime(--f);
      prev = f;
      tPrev = tf;
      next = std::min(last, f + 1);
      tNext = RuledFrameTime(next);
    }
    bool bTakePrev;
    if (nMode == 0)
      bTakePrev = vtime::DiffMs(t, tPrev) < vtime::DiffMs(tNext, t);
    else if (nMode == 1)
      bTakePrev = false;
    else
      bTakePrev = vtime::Compare(tPrev, t) == 0;
    t = bTakePrev ? tPrev : tNext;
    m_nCurFrame = bTakePrev ? prev : next;
    m_CurTime = t;
  }
  m_ShownTime = t;
  DrawCurrent(false);
  if (!lcdtime::IsEmpty(m_CurTime)) *pTime = m_CurTime;
  return vtime::Compare(requested, m_CurTime);
}

void CTillscope_LCD::StartTimer() {
  if (m_bTimerOn) return;
  if (m_hWnd) SetTimer(m_hWnd, kTimerId, static_cast<UINT>(m_nInterval), nullptr);
  m_bTimerOn = true;
}

void CTillscope_LCD::StopTimer() {
  if (m_hWnd && m_bTimerOn) KillTimer(m_hWnd, kTimerId);
  m_bTimerOn = false;
}

void CTillscope_LCD::Play(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  if (m_nFrames <= 0) return;
  m_PlayFrom = from;
  m_PlayTo = to;
  m_ShownTime = from;
  if (vtime::Compare(m_FileBegin, to) < 0) m_PlayFrom = m_FileBegin;
  const int last = m_nFrames - 1;
  const SYSTEMTIME a = RuledFrameTime(m_nCurFrame);
  const SYSTEMTIME b = RuledFrameTime(std::min(m_nCurFrame + 1, last));
  m_nInterval = lcdtime::TimerPeriodMs(a, b);
  m_nState = STATE_PLAYING;
  StartTimer();
}

void CTillscope_LCD::Pause() {
  if (m_nFrames <= 0 || m_nState != STATE_PLAYING) return;
  m_nState = STATE_STOPPED;
  StopTimer();
}

void CTillscope_LCD::PlaybackStep() {
  StopTimer();
  if (m_nState != STATE_PLAYING || m_nFrames <= 0) return;
  const int last = m_nFrames - 1;
  m_nCurFrame = std::min(m_nCurFrame + 1, last);
  const SYSTEMTIME T = RuledFrameTime(m_nCurFrame);
  m_ShownTime = T;
  if (m_pHost) m_pHost->ShowTime(T);
  const SYSTEMTIME next = RuledFrameTime(std::min(m_nCurFrame + 1, last));
  if (m_pHost) m_pHost->AppendPlaybackRecords(T, next);
  const bool bLast = m_nCurFrame >= last;
  if (bLast && vtime::Compare(m_ShownTime, m_FileEnd) < 0) m_ShownTime = m_FileEnd;
  DrawCurrent(true);
  if (vtime::Compare(m_PlayFrom, m_ShownTime) > 0 || vtime::Compare(m_ShownTime, m_PlayTo) >= 0) {
    m_nInterval = 0;
    m_bEnded = true;
    m_nState = STATE_ENDED;
    if (m_pHost) m_pHost->OnPlaybackEnd();
  } else if (!bLast) {
    m_nState = STATE_STOPPED;
    Play(m_ShownTime, m_PlayTo);
  } else {
    m_nInterval = 0;
    m_bEnded = true;
    m_nState = STATE_ENDED;
  }
}

void CTillscope_LCD::Redraw(bool bErase) {
  if (m_nFrames <= 0) {
    if (m_hWnd) {
      InvalidateRect(m_hWnd, nullptr, bErase ? TRUE : FALSE);
      PostMessageA(m_hWnd, WM_PAINT, 0, 0);
    }
    return;
  }
  DrawCurrent(false);
}

LRESULT CTillscope_LCD::OnPaint(WPARAM, LPARAM) {
  // Validates the window; a pending erase paints the blue background first.
  PAINTSTRUCT ps;
  BeginPaint(m_hWnd, &ps);
  EndPaint(m_hWnd, &ps);
  if (HWND hEngine = m_pEngine->Hwnd()) {
    InvalidateRect(hEngine, nullptr, FALSE);
    UpdateWindow(hEngine);
  }
  return 0;
}

LRESULT CTillscope_LCD::OnEraseBkgnd(WPARAM wParam, LPARAM) {
  HDC hdc = reinterpret_cast<HDC>(wParam);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  if (!m_hBlueBrush) m_hBlueBrush = CreateSolidBrush(kBlue);
  FillRect(hdc, &rc, m_hBlueBrush);
  return 1;
}

LRESULT CTillscope_LCD::OnTimer(WPARAM wParam, LPARAM) {
  if (wParam == kTimerId) PlaybackStep();
  return 0;
}

LRESULT CTillscope_LCD::OnSetCursor(WPARAM, LPARAM) {
  SetCursor(m_hCursor);
  return TRUE;
}

// ---- Placement ------------------------------------------------------------------------------

LcdLayout ComputeLcdLayout(const LcdLayoutInput& in) {
  LcdLayout out;
  const bool b320 = in.nSizeMode == 0;
  if (in.frameArea.bUsable) {
    out.frameArea = RECT{in.frameArea.x, in.frameArea.y, in.frameArea.x + in.frameArea.cx,
                         in.frameArea.y + in.frameArea.cy};
  } else if (b320) {
    const int x = (in.nLayoutWidth - 330) / 2;
    out.frameArea = RECT{x, 10, x + 330, 10 + 250};
  } else {
    out.frameArea = RECT{0, 0, 650, 490};
  }
  if (in.aviArea.bUsable) {
    const int x = in.aviArea.x - out.frameArea.left, y = in.aviArea.y - out.frameArea.top;
    out.video = RECT{x, y, x + in.aviArea.cx, y + in.aviArea.cy};
  } else {
    out.video = b320 ? RECT{5, 5, 5 + 320, 5 + 240} : RECT{5, 5, 5 + 640, 5 + 480};
  }
  if (in.panel.bUsable) {
    out.panel = RECT{in.panel.x, in.panel.y, in.panel.x + in.panel.cx, in.panel.y + in.panel.cy};
  } else {
    out.panel = RECT{5, out.frameArea.bottom, 5 + in.panelSize.cx, out.frameArea.bottom + in.panelSize.cy};
  }
  for (int i = 0; i < LCD_LABELS; ++i) {
    const LcdSkinRect& s = in.labels[i];
    out.bMoveLabel[i] = s.bUsable;
    if (!s.bUsable) continue;
    const int x = s.x - out.panel.left, y = s.y - out.panel.top;
    out.labels[i] = RECT{x, y, x + s.cx, y + s.cy};
  }
  return out;
}

namespace {

void MoveTo(HWND h, const RECT& rc) {
  if (h) MoveWindow(h, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

// A label of the panel: rc in panel coordinates, the label a child of the panel or of
// the panel's parent.
void MoveLabel(HWND hLabel, HWND hPanel, const RECT& rc) {
  if (!hLabel) return;
  RECT r = rc;
  HWND hParent = GetParent(hLabel);
  if (hPanel && hParent && hParent != hPanel) MapWindowPoints(hPanel, hParent, reinterpret_cast<POINT*>(&r), 2);
  MoveTo(hLabel, r);
}

void WriteLastPosition(const char* pszIni, const char* pszName, bool b320, const LcdSkinRect& skin, HWND h) {
  RECT rc{};
  if (h) GetWindowRect(h, &rc);
  const RECT set{skin.x, skin.y, skin.x + skin.cx, skin.y + skin.cy};
  ts::WriteOverlayRecord(pszIni, pszName, skin.bUsable, b320, set, rc, h && IsWindowVisible(h));
}

}  // namespace

void PlaceVideoControls(const LcdLayoutInput& in, HWND hFrameArea, CTillscope_LCD* pPlayer, HWND hPanel,
                        const HWND hLabels[LCD_LABELS]) {
  const LcdLayout layout = ComputeLcdLayout(in);
  MoveTo(hFrameArea, layout.frameArea);
  if (pPlayer) {
    pPlayer->Place(layout.video.left, layout.video.top, layout.video.right - layout.video.left,
                   layout.video.bottom - layout.video.top);
  }
  MoveTo(hPanel, layout.panel);
  for (int i = 0; i < LCD_LABELS; ++i) {
    if (layout.bMoveLabel[i] && hLabels) MoveLabel(hLabels[i], hPanel, layout.labels[i]);
  }
}

void WriteVideoPlacementRecord(const LcdLayoutInput& in, HWND hPanel, const HWND hLabels[LCD_LABELS],
                               const char* pszDebugIni) {
  const bool b320 = in.nSizeMode == 0;
  WriteLastPosition(pszDebugIni, "DateTimeLCD", b320, in.panel, hPanel);
  WriteLastPosition(pszDebugIni, "LCDDate", b320, in.labels[LCD_LABEL_DATE], hLabels ? hLabels[LCD_LABEL_DATE] : nullptr);
  WriteLastPosition(pszDebugIni, "LCDTime", b320, in.labels[LCD_LABEL_TIME], hLabels ? hLabels[LCD_LABEL_TIME] : nullptr);
  WriteLastPosition(pszDebugIni, "LCDCam", b320, in.labels[LCD_LABEL_CAM], hLabels ? hLabels[LCD_LABEL_CAM] : nullptr);
}
