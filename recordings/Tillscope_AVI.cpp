/*
 * Shows the pictures of a checked AVI recording in a child window. Opening a file collects its
 * streams and makes the first video stream with a working decoder the main one, decoded either by
 * the recorder's codec library or by the system's AVI functions. Painting and redrawing ask the
 * owner for the current frame, decode it, fit it to the window and draw it between black bars.
 * Decoder handles, scratch buffers and the cached layout are shared between these steps, so
 * m_csFile is taken before m_csFrames wherever both are needed. Codecs must be loaded before a
 * file is opened for direct decoding to be chosen.
 */
#include "recordings/Tillscope_AVI.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "core/CsLock.h"
#include "recordings/AviCheck.h"

namespace {

const char kAviWndClass[] = "Tillscope_AVI";

void Trace(const char* fmt, int a, int b = 0) {
  char s[128];
  snprintf(s, sizeof(s), fmt, a, b);
  OutputDebugStringA(s);
}

HINSTANCE ThisModule() {
  HMODULE h = nullptr;
  // Looking the module up by an address inside it gives the right handle in a DLL as well as in
  // the program. The reference count is left alone, so nothing has to be freed.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &h);
  return h;
}

// Registered once per process: no class style, no cursor, blue background, no icon.
const char* AviWndClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = ThisModule();
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 0xFF));  // colour value 0xff0000
    wc.lpszClassName = kAviWndClass;
    // A class that already exists counts as success. After any other failure the flag stays false
    // and the next call tries again.
    registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  return kAviWndClass;
}

void FillSolidRect(HDC hdc, const RECT& rc, COLORREF c) {
  if (IsRectEmpty(&rc)) return;
  const COLORREF old = SetBkColor(hdc, c);
  // An opaque text call without characters fills the rectangle with the background colour, so no
  // brush has to be created. The old colour is put back because the DC belongs to the caller.
  ExtTextOutA(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  SetBkColor(hdc, old);
}

// DIB rows are padded to four bytes: 5 pixels take 15 bytes and a stride of 16.
int DibStride(int w) { return (w * 3 + 3) & ~3; }

// TalScaler.dll, loaded once for the process and kept: a library built with this tool
// chain's C++ run-time leaves a thread handle and an event behind on every unload, and
// the engine of every window would load it anew.
struct ScalerLibrary {
  int(__stdcall* pfnOpen)(int, int, int, int, int) = nullptr;
  int(__stdcall* pfnProcess)(int, int, const BYTE*, BYTE*) = nullptr;
  int(__stdcall* pfnClose)(int) = nullptr;
  bool Usable() const { return pfnOpen && pfnProcess && pfnClose; }
};

const ScalerLibrary& Scaler() {
  // The result is kept even when the library or a function is missing, so loading is tried once.
  // Usable() then stays false and DrawDib does the stretching.
  static const ScalerLibrary lib = [] {
    ScalerLibrary l;
    if (HMODULE h = LoadLibraryA("TalScaler.dll")) {
      l.pfnOpen = reinterpret_cast<decltype(l.pfnOpen)>(reinterpret_cast<void*>(GetProcAddress(h, "TalScalerOpen")));
      l.pfnProcess =
          reinterpret_cast<decltype(l.pfnProcess)>(reinterpret_cast<void*>(GetProcAddress(h, "TalScalerProcess")));
      l.pfnClose = reinterpret_cast<decltype(l.pfnClose)>(reinterpret_cast<void*>(GetProcAddress(h, "TalScalerClose")));
    }
    return l;
  }();
  return lib;
}

}  // namespace

// Checks a picture header from a decoder before anything is copied by it. The pixels are not
// copied: pBits points into the decoder's own memory and holds only until its next frame or its
// closing.
bool TakeDecodedDib(const BITMAPINFOHEADER* p, AviDib* pOut, const BYTE** pBits) {
  if (!p || p->biSize < sizeof(BITMAPINFOHEADER) || p->biSize > 1024 || p->biPlanes != 1) return false;
  if (p->biWidth < 1 || p->biHeight < 1 || p->biWidth > kAviMaxDimension || p->biHeight > 2 * kAviMaxDimension)
    return false;
  const WORD bits = p->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // A 24-bit picture is plain RGB whatever code the asked-for format carried.
  const DWORD compression = bits == 24 ? DWORD(BI_RGB) : p->biCompression;
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32))) return false;
  // Zero means a full palette for 8 bits or fewer, so 8 bits give 256 colours, and no table for
  // deeper pictures.
  const DWORD colours = p->biClrUsed ? p->biClrUsed : (bits <= 8 ? 1u << bits : 0u);
  if (colours > 256) return false;
  // A 40-byte header has no room for the three bit-field masks, so they stand before the colours;
  // longer headers contain them.
  const DWORD masks = (compression == BI_BITFIELDS && p->biSize == sizeof(BITMAPINFOHEADER)) ? 3 : 0;
  // Rows are rounded up to 32 bits: 5 pixels of 24 bits are 120 bits, hence 16 bytes. The 64-bit
  // arithmetic keeps large sizes from overflowing.
  const uint64_t need = uint64_t((uint64_t(p->biWidth) * bits + 31) / 32 * 4) * uint64_t(p->biHeight);
  if (p->biSizeImage && p->biSizeImage < need) return false;  // the sample decoded to fewer rows
  memset(pOut, 0, sizeof(*pOut));
  pOut->hdr = *p;
  pOut->hdr.biSize = sizeof(BITMAPINFOHEADER);
  pOut->hdr.biCompression = compression;
  pOut->hdr.biClrUsed = colours;
  pOut->hdr.biSizeImage = DWORD(need);
  // Colours follow the header; bit-field masks follow a 40-byte header.
  const BYTE* table = reinterpret_cast<const BYTE*>(p) + p->biSize;
  memcpy(pOut->colours, table, size_t(masks + colours) * sizeof(RGBQUAD));
  *pBits = table + size_t(masks + colours) * sizeof(RGBQUAD);
  return true;
}

// Growing does not keep the old contents, and earlier pointers become invalid. Capacity at least
// doubles: from 1024, a request for 1500 gives 2048 and one for 5000 gives 5000. When memory runs
// out the buffer is left empty and null is returned.
BYTE* CGrowBuffer::Get(size_t n) {
  if (m_p && n <= m_cap) return m_p;
  size_t cap = m_cap * 2;
  if (cap < n) cap = n;
  if (cap < 1024) cap = 1024;
  delete[] m_p;
  m_p = new (std::nothrow) BYTE[cap];
  m_cap = m_p ? cap : 0;
  return m_p;
}

// Gives the share of the window's width and height that the picture fills. The larger factor is
// always brought to 1, so the picture only shrinks along one side.
void ComputeAviScaleFactors(int w, int h, float* pxs, float* pys, bool bTrace) {
  float xs = 1, ys = 1;
  // Whole percent of width to height: 640x480 gives 133 and 640x240 gives 266, and both fill the
  // window. A zero height is caught here before the divisions below.
  const int r = h ? w * 100 / h : 0;
  if (r == 133 || r == 266 || r == 267 || h == 0) {
    *pxs = *pys = 1;
    return;
  }
  if (w >= 640 && h == 240) {
    ys = 1;
    if (w == 640) {
      *pxs = *pys = 1;
      return;
    }
    // 704x240 gives xs = 1.1 against ys = 1, which ends as xs = 1 and ys = 0.909.
    xs = w * 0.0015625f;
  } else if (w > 640 && h == 288) {
    // 704x288 gives 1.1 and 1.2, which ends as xs = 0.917 and ys = 1.
    xs = w * 0.0015625f;
    ys = 1.2f;
  } else {
    // Width is measured in units of 160 and height in units of 120, or of 128 for an exact 5:4
    // picture. 1920x1080 gives 12 and 9, so ys becomes 0.75; 720x576 gives 4.5 twice and fills the
    // window.
    xs = w * 0.00625f;
    if (float(w) / float(h) == 1.25f) {
      ys = h * 0.0078125f;
      if (bTrace) OutputDebugStringA("(Tillscope) 5:4 \n");
    } else {
      ys = h * 0.008333334f;
      if (bTrace) Trace("(Tillscope)  width = %d , height = %d \n", w, h);
    }
  }
  if (xs == ys) {
    xs = ys = 1;
  } else if (xs < ys) {
    xs = xs / ys;
    ys = 1;
  } else {
    ys = ys / xs;
    xs = 1;
  }
  *pxs = xs;
  *pys = ys;
}

// Turns the factors into a drawing rectangle and bars. 1920x1080 in a 640x480 window is drawn
// 640x360 at y = 60, with bars from 0 to 60 and from 420 to 480.
AviScale ComputeAviScale(int picW, int picH, int W, int H, bool bTrace) {
  AviScale s;
  ComputeAviScaleFactors(picW, picH, &s.xs, &s.ys, bTrace);
  s.drawW = int(W * s.xs + 0.5f);
  s.drawH = int(H * s.ys + 0.5f);
  if (s.xs != 1) {
    const int d = W - s.drawW;
    s.bars[2] = RECT{0, 0, d / 2, H};
    // The right bar takes the odd pixel: with d = 5 the bars are 2 and 3 wide and meet the picture
    // without a gap.
    s.bars[3] = RECT{W - (d - d / 2), 0, W, H};
    s.drawX = d / 2;
  }
  if (s.ys != 1) {
    const int e = H - s.drawH;
    s.bars[0] = RECT{0, 0, W, e / 2};
    s.bars[1] = RECT{0, e / 2 + s.drawH, W, H};
    s.drawY = e / 2;
  }
  return s;
}

bool AviNeedsHalfHeight(int picW, int picH, int targetH) {
  return targetH == 240 && picH >= 480 && !(picW == 1280 && picH == 1024);
}

UI_BEGIN_MESSAGE_MAP(CTillscope_AVI, ui::Window)
UI_MESSAGE(WM_PAINT, OnPaint)
UI_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
UI_END_MESSAGE_MAP(ui::Window)

CTillscope_AVI::CTillscope_AVI() {
  InitializeCriticalSection(&m_csFile);
  InitializeCriticalSection(&m_csFrames);
}

// The locks go last because Close still takes both of them.
CTillscope_AVI::~CTillscope_AVI() {
  ScalerClose();
  Close();
  if (m_hWnd) {
    HWND h = m_hWnd;
    Detach();
    DestroyWindow(h);
  }
  m_ScaleBuf.Free();
  m_HalfBuf.Free();
  m_ReadBuf.Free();
  m_DecodeBuf.Free();
  DeleteCriticalSection(&m_csFrames);
  DeleteCriticalSection(&m_csFile);
}

// Call this before Open, where the choice between direct and system decoding is made for each
// stream.
void CTillscope_AVI::LoadCodecs(const std::string& hostFolder) {
  m_bCodecsLoaded = true;
  m_Codecs.Load(hostFolder);
}

void CTillscope_AVI::SetCodecExtraData(const void* pData, int nLength) {
  // Cleared first, so shorter data is padded with zeros, and null or oversized data leaves the
  // block all zero. The block is read while a stream is being opened, so a change takes effect
  // with the next file.
  memset(m_CodecExtra, 0, sizeof(m_CodecExtra));
  if (pData && nLength > 0 && nLength <= kCodecExtraSize) memcpy(m_CodecExtra, pData, nLength);
}

// An existing window is reused where it is, and rc counts only for a new one. It is shown without
// being activated, so the focus stays where it was.
bool CTillscope_AVI::Create(const RECT& rc, CTillscopeAviOwner* pOwner) {
  if (pOwner) m_Owner = pOwner;
  if (!m_hWnd) {
    HWND hParent = m_Owner ? m_Owner->AviOwnerHwnd() : nullptr;
    if (!hParent) return false;
    HWND h = CreateWindowExA(0, AviWndClass(), "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rc.left, rc.top,
                             rc.right - rc.left, rc.bottom - rc.top, hParent, nullptr, ThisModule(), nullptr);
    if (!h) return false;
    Attach(h);
    m_Rect = rc;
  }
  if (!m_bShown && !IsWindowVisible(m_hWnd)) ShowWindow(m_hWnd, SW_SHOWNA);
  m_bShown = true;
  return true;
}

void CTillscope_AVI::Move(int left, int top, int width, int height) {
  m_Rect = RECT{left, top, left + width, top + height};
  if (m_hWnd) MoveWindow(m_hWnd, left, top, width, height, TRUE);
}

void CTillscope_AVI::Hide() {
  if (m_bShown && m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
  m_bShown = false;
}

// Returns the number of frames, or 0 on failure. m_csFile is held throughout, so no other thread
// can draw from a half-opened file.
int CTillscope_AVI::Open(const char* pszPath, const RECT& rc, CTillscopeAviOwner* pOwner, int nCreate) {
  CsLock lock(m_csFile);
  PAVIFILE pFile = OpenCheckedRecording(pszPath);
  // The previous file is closed even when the new one is refused, so a failed call leaves nothing
  // open.
  CloseLocked();
  if (!pFile) return 0;
  if (pOwner) m_Owner = pOwner;
  m_pFile = pFile;
  m_nStreams = TakeRecordingStreams(m_pFile, m_Streams);

  bool bHaveRange = false;
  for (int i = 0; i < m_nStreams; ++i) {
    AVISTREAMINFOA si{};
    if (AVIStreamInfoA(m_Streams[i], &si, sizeof(si)) != AVIERR_OK) continue;
    if (si.fccType == streamtypeVIDEO) {
      m_VideoHandler = si.fccHandler;
      m_Width = si.rcFrame.right;
      m_Height = si.rcFrame.bottom;
      m_FrameRect = si.rcFrame;
      // Whole frames per second, rounded down: 30000/1001 gives 29.
      m_Rate = si.dwScale ? int(si.dwRate / si.dwScale) : 0;
      const LONG start = AVIStreamStart(m_Streams[i]);
      const LONG length = AVIStreamLength(m_Streams[i]);
      int startMs = AVIStreamSampleToTime(m_Streams[i], start);
      if (startMs <= 0) startMs = 1;
      // The last millisecond still inside the stream. 100 frames at 25 per second from 0 give a
      // start raised to 1, an end of 3999 and a span of 3998.
      const int endMs = AVIStreamSampleToTime(m_Streams[i], start + length) - 1;
      // With several video streams the range grows to cover them all.
      if (!bHaveRange || startMs < m_StartMs) m_StartMs = startMs;
      if (!bHaveRange || endMs > m_EndMs) m_EndMs = endMs;
      bHaveRange = true;
    } else if (si.fccType == streamtypeTEXT && m_nTextStream < 0) {
      m_nTextStream = i;
      m_pTextStream = m_Streams[i];
    }
    if (si.fccType == streamtypeVIDEO) OpenStreamDecoder(i, si);
  }
  m_SpanMs = m_EndMs - m_StartMs;
  if (m_SpanMs < 1) m_SpanMs = 1;
  // Read after the loop because the text stream that holds the times may follow the video stream.
  if (m_nFrames > 0) ReadFrameTime(m_pFile, m_pTextStream, 0, &m_FileTime);

  // Created at rc when it does not exist yet; shown again when a close hid it.
  if (nCreate == 1 && !Create(rc, m_Owner)) {
    CloseLocked();
    return 0;
  }
  return m_nFrames;
}

// Prepares one video stream for decoding. Only one stream can use the recorder's library, the
// first with a recorder code; all others go through the system's decoders. A stream that fails
// here gets no DrawDib handle and cannot become the main one.
void CTillscope_AVI::OpenStreamDecoder(int i, const AVISTREAMINFOA& si) {
  CsLock lock(m_csFrames);
  PAVISTREAM ps = m_Streams[i];
  const bool bDirect = m_bCodecsLoaded && IsRecorderHandler(si.fccHandler) && m_nDirectStream < 0;
  BYTE fmtBuf[44] = {};
  LONG cb = sizeof(fmtBuf);
  const bool bFormat = AVIStreamReadFormat(ps, AVIStreamStart(ps), fmtBuf, &cb) == AVIERR_OK;
  BITMAPINFOHEADER bi;
  memcpy(&bi, fmtBuf, sizeof(bi));
  // Must come before the decoder is chosen, since both ways use the corrected format.
  CorrectPictureFormat(&bi, si.fccHandler, m_CodecExtra);
  bool ok = true;
  if (!bDirect) {
    // Without a requested format the system picks the output itself, so TakeDecodedDib has to cope
    // with depths other than 24 bits.
    const bool bAskFormat = IsRecorderHandler(si.fccHandler) && si.fccHandler != MakeFourCC("TALX");
    // Asked of the installed codecs: the corrected stream format as a plain 40-byte header
    // of a 24-bit RGB picture (the reader copies a colour table after it as well). Asked
    // with the stream's own code, a codec that the system finds for a damaged format
    // decodes into a picture it cannot write and ends the process.
    AviDib asked{};
    asked.hdr = bi;
    asked.hdr.biSize = sizeof(BITMAPINFOHEADER);
    asked.hdr.biPlanes = 1;
    asked.hdr.biBitCount = 24;
    asked.hdr.biCompression = BI_RGB;
    asked.hdr.biClrUsed = 0;
    m_FrameDecoders[i] = AVIStreamGetFrameOpen(ps, bAskFormat ? &asked.hdr : nullptr);
    ok = m_FrameDecoders[i] != nullptr;
  } else if (!bFormat || bi.biWidth <= 0 || bi.biHeight <= 0) {
    ok = false;
  } else {
    m_nDirectStream = i;
    m_DirectHandler = si.fccHandler;
    m_DirectWidth = bi.biWidth;
    m_DirectHeight = bi.biHeight;
    m_DirectFormats[0] = bi;
    m_DirectFormats[0].biXPelsPerMeter = 0;
    m_DirectFormats[1] = bi;
    // The calls 0, 2 and 3 run in this order once for each opened stream, and CloseLocked answers
    // them with 5 and 1. Addresses travel as DWORD, which holds a whole pointer only in a 32-bit
    // build.
    m_Codecs.Call(0, m_DirectHandler, 0, 0, 0, 0);
    m_Codecs.Call(2, m_DirectHandler, 0, 0, 0, DWORD(reinterpret_cast<UINT_PTR>(CodecSettingsBlock())));
    m_Codecs.Call(3, m_DirectHandler, 0, DWORD(reinterpret_cast<UINT_PTR>(&m_DirectFormats[0])),
                  DWORD(reinterpret_cast<UINT_PTR>(&m_DirectFormats[1])), 0);
  }
  if (ok) {
    m_DrawDibs[i] = DrawDibOpen();
    // The first stream that opened wins, and frame count, duration and drawing follow it alone.
    if (m_nMainStream < 0) {
      m_nMainStream = i;
      m_pMainStream = ps;
      m_bDirect = bDirect;
      m_nFrames = AVIStreamLength(ps);
      // AVIStreamLength reports an error as -1, which must not reach callers as a frame count.
      if (m_nFrames < 0) m_nFrames = 0;
      m_nDurationSec = AVIStreamSampleToTime(ps, m_nFrames) / 1000;
    }
  }
}

void CTillscope_AVI::Close() {
  CsLock lock(m_csFile);
  CloseLocked();
}

// The caller holds m_csFile. Decoders are closed before their streams are released because they
// read from them. With nothing open the loops do not run and the fields are merely reset, so
// repeated calls are allowed.
void CTillscope_AVI::CloseLocked() {
  CsLock frames(m_csFrames);
  for (int i = 0; i < m_nStreams; ++i) {
    if (i == m_nDirectStream && m_bCodecsLoaded) {
      m_Codecs.Call(5, m_DirectHandler, 0, 0, 0, 0);
      m_Codecs.Call(1, m_DirectHandler, 0, 0, 0, 0);
    } else if (m_FrameDecoders[i]) {
      AVIStreamGetFrameClose(m_FrameDecoders[i]);
    }
    m_FrameDecoders[i] = nullptr;
    if (m_DrawDibs[i]) DrawDibClose(m_DrawDibs[i]);
    m_DrawDibs[i] = nullptr;
  }
  frames.Unlock();
  for (int i = 0; i < m_nStreams; ++i) {
    if (m_Streams[i]) AVIStreamRelease(m_Streams[i]);
    m_Streams[i] = nullptr;
  }
  // A count above zero after the first release means that a reference is still held, so one more
  // is given back.
  if (m_pFile && AVIFileRelease(m_pFile) > 0) AVIFileRelease(m_pFile);
  m_pFile = nullptr;
  m_nStreams = 0;
  m_nMainStream = -1;
  m_pMainStream = nullptr;
  m_nTextStream = -1;
  m_pTextStream = nullptr;
  m_nFrames = 0;
  m_nDurationSec = 0;
  m_StartMs = m_EndMs = 0;
  // Kept at 1 or more, here as in Open, so the span is never zero.
  m_SpanMs = 1;
  m_bDirect = false;
  m_nDirectStream = -1;
  m_DirectHandler = 0;
  m_DirectWidth = m_DirectHeight = 0;
  m_FileTime = SYSTEMTIME{};
}

// Takes only the file lock, since no decoder is involved. Without an open file the result is all
// zero.
SYSTEMTIME CTillscope_AVI::FrameTime(int nFrame) {
  CsLock lock(m_csFile);
  if (!m_pFile) return SYSTEMTIME{};
  return ReadFrameTime(m_pFile, m_pTextStream, nFrame, &m_FileTime);
}

// Draws at once instead of waiting for a paint message. bSequential promises that the frame before
// this one was the last one decoded.
void CTillscope_AVI::Redraw(bool bSequential) {
  if (!m_hWnd || !m_Owner) return;
  HWND hOwner = m_Owner->AviOwnerHwnd();
  if (!(m_bShown || (hOwner && IsWindowVisible(hOwner)))) return;
  HDC hdc = GetDC(m_hWnd);
  if (!hdc) return;
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  DrawFrame(hdc, m_Owner->AviCurrentFrame(), rc.right, rc.bottom, bSequential);
  ReleaseDC(m_hWnd, hdc);
}

LRESULT CTillscope_AVI::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  if (hdc && IsWindowVisible(m_hWnd) && m_Owner) {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    // A repaint can ask for any frame, so it is never treated as sequential. BeginPaint and
    // EndPaint run even when nothing is drawn, because the area would otherwise stay invalid and
    // WM_PAINT would keep coming.
    DrawFrame(hdc, m_Owner->AviCurrentFrame(), rc.right, rc.bottom, false);
  }
  EndPaint(m_hWnd, &ps);
  return 0;
}

// Reporting the background as erased keeps the blue class brush from flashing between frames.
LRESULT CTillscope_AVI::OnEraseBkgnd(WPARAM, LPARAM) { return 1; }

// The scaler stays open as long as all four sizes are the same, so a steady picture does not
// reopen it for each frame. After a failed open the stored sizes are zero and the next call tries
// again.
bool CTillscope_AVI::ScalerOpen(int sw, int sh, int dw, int dh) {
  const ScalerLibrary& lib = Scaler();
  if (!lib.Usable()) return false;
  if (m_bScalerOpen && m_ScalerSizes[0] == sw && m_ScalerSizes[1] == sh && m_ScalerSizes[2] == dw &&
      m_ScalerSizes[3] == dh)
    return true;
  ScalerClose();
  if (!lib.pfnOpen(0, sw, sh, dw, dh)) return false;
  m_bScalerOpen = true;
  m_ScalerSizes[0] = sw;
  m_ScalerSizes[1] = sh;
  m_ScalerSizes[2] = dw;
  m_ScalerSizes[3] = dh;
  return true;
}

void CTillscope_AVI::ScalerClose() {
  if (m_bScalerOpen && Scaler().pfnClose) Scaler().pfnClose(0);
  m_bScalerOpen = false;
  memset(m_ScalerSizes, 0, sizeof(m_ScalerSizes));
}

// The locks are released on return while pBits still points into shared buffers, so the caller
// must use the picture before this object decodes again or closes.
bool CTillscope_AVI::DecodeFrame(int f, bool bSequential, AviDib* pDib, const BYTE** pBits) {
  CsLock file(m_csFile);
  CsLock frames(m_csFrames);  // always in this order
  return DecodeLocked(f, bSequential, pDib, pBits);
}

// The caller holds both locks. On failure *pBits is null, whatever the header contains.
bool CTillscope_AVI::DecodeLocked(int f, bool bSequential, AviDib* pDib, const BYTE** pBits) {
  AviDib& dib = *pDib;
  BITMAPINFOHEADER& hdr = dib.hdr;
  const BYTE* bits = nullptr;
  const int main = m_nMainStream;
  if (main >= 0) {
    const LONG start = AVIStreamStart(m_pMainStream);
    if (m_bDirect && f >= start) {
      // Direct decoding through the recorder's codec library.
      const size_t outCap = size_t(m_DirectWidth) * m_DirectHeight * 6;
      BYTE* out = m_DecodeBuf.Get(outCap);
      bool ok = out != nullptr;
      if (ok) memset(out, 0, outCap);
      LONG first = f;
      // A frame that is not a key frame needs everything since the last key. With keys at 0 and
      // 30, frame 42 is reached by decoding 30 to 42, while frame 30 is decoded alone. Sequential
      // calls skip this and decode only f.
      if (!bSequential && AVIStreamFindSample(m_pMainStream, f, FIND_PREV | FIND_KEY) != f) {
        first = AVIStreamFindSample(m_pMainStream, f - 1, FIND_PREV | FIND_KEY);
        // No key found gives -1, and decoding then starts at f itself.
        if (first < start || first > f) first = f;
      }
      CodecFrameBlock outBlock;
      MakeOutputBlock(&outBlock, m_DirectWidth, m_DirectHeight, out);
      for (LONG k = first; ok && k <= f; ++k) {
        LONG size = 0;
        if (!StreamHasSample(m_pMainStream, k)) {
          if (k == f) ok = false;
          continue;  // an empty (dropped) frame before f: nothing to decode
        }
        // A read without a buffer only asks for the size of the sample, so the input buffer can be
        // made large enough first.
        if (AVIStreamRead(m_pMainStream, k, 1, nullptr, 0, &size, nullptr) != AVIERR_OK || size < 0) {
          ok = false;
          break;
        }
        BYTE* in = m_ReadBuf.Get(size_t(size) + 1000);
        LONG bytes = 0, samples = 0;
        if (!in || AVIStreamRead(m_pMainStream, k, 1, in, size + 1000, &bytes, &samples) != AVIERR_OK) {
          ok = false;
          break;
        }
        CodecFrameBlock inBlock;
        MakeInputBlock(&inBlock, m_DirectWidth, m_DirectHeight, DWORD(bytes), in);
        // Filled again for each sample, so values the codec wrote for the previous one do not
        // carry over.
        MakeOutputBlock(&outBlock, m_DirectWidth, m_DirectHeight, out);
        m_Codecs.Call(4, m_DirectHandler, 0, DWORD(reinterpret_cast<UINT_PTR>(&inBlock)),
                      DWORD(reinterpret_cast<UINT_PTR>(&outBlock)), 0);
      }
      const int w = int(outBlock.f[1]), h = int(outBlock.f[2]);
      // Width and height come back from the codec, so they are tested against the limits and the
      // buffer before the picture is described with them.
      if (ok && w > 0 && h > 0 && w <= kAviMaxDimension && h <= 2 * kAviMaxDimension &&
          uint64_t(DibStride(w)) * uint64_t(h) <= outCap) {
        hdr.biSize = sizeof(BITMAPINFOHEADER);
        hdr.biWidth = w;
        hdr.biHeight = h;
        hdr.biPlanes = 1;
        hdr.biBitCount = 24;
        hdr.biCompression = BI_RGB;
        hdr.biSizeImage = DWORD(w * h * 3);
        bits = out;
      }
    } else if (!m_bDirect && m_FrameDecoders[main] && f >= start && m_nFrames > 0) {
      const BITMAPINFOHEADER* pDib = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(m_FrameDecoders[main], f));
      if (!TakeDecodedDib(pDib, &dib, &bits)) bits = nullptr;
    }
  }

  *pBits = bits;
  return bits != nullptr;
}

bool CTillscope_AVI::DrawFrame(HDC hdc, int f, int W, int H, bool bSequential) {
  // Both locks stay held until the picture is on the screen, because bits points into shared
  // buffers or decoder memory.
  CsLock file(m_csFile);
  CsLock frames(m_csFrames);  // always in this order
  bool drawn = false;
  AviDib dib{};
  BITMAPINFOHEADER& hdr = dib.hdr;
  const BYTE* bits = nullptr;
  const int main = m_nMainStream;
  if (!(hdc && W > 0 && H > 0 && DecodeLocked(f, bSequential, &dib, &bits))) bits = nullptr;

  if (bits) {
    const bool rgb24 = hdr.biBitCount == 24 && hdr.biCompression == BI_RGB;
    Trace("(Tillscope)1. Height = %d\n", hdr.biHeight);
    if (rgb24 && AviNeedsHalfHeight(hdr.biWidth, hdr.biHeight, H)) {
      const int stride = DibStride(hdr.biWidth);
      // Every second row is kept, starting with row 0. 480 rows give 240; 481 give 241, whose last
      // source row is 480, still inside the picture. Without a buffer the full picture goes on to
      // scaling.
      const int nh = (hdr.biHeight + 1) / 2;
      BYTE* half = m_HalfBuf.Get(size_t(stride) * nh);
      if (half) {
        for (int y = 0; y < nh; ++y) memcpy(half + size_t(stride) * y, bits + size_t(stride) * (2 * y), stride);
        bits = half;
        hdr.biHeight = nh;
        hdr.biSizeImage = DWORD(stride * nh);
      }
      Trace("(Tillscope)2. Height = %d\n", hdr.biHeight);
    }
    // The layout is worked out again only when the picture or window size changes. The comparison
    // uses the height after halving, so the halving must come first.
    if (hdr.biWidth != m_LastSrcW || hdr.biHeight != m_LastSrcH || W != m_LastDstW || H != m_LastDstH) {
      Trace("(Tillscope)3. Height = %d\n", hdr.biHeight);
      const AviScale s = ComputeAviScale(hdr.biWidth, hdr.biHeight, W, H, true);
      m_DrawW = s.drawW;
      m_DrawH = s.drawH;
      m_DrawX = s.drawX;
      m_DrawY = s.drawY;
      memcpy(m_Bars, s.bars, sizeof(m_Bars));
      m_LastSrcW = hdr.biWidth;
      m_LastSrcH = hdr.biHeight;
      m_LastDstW = W;
      m_LastDstH = H;
    }
    int srcW = hdr.biWidth, srcH = hdr.biHeight;
    // The scaler takes only plain 24-bit pictures that do not already have the drawing size.
    if (rgb24 && (hdr.biWidth != m_DrawW || hdr.biHeight != m_DrawH) && m_DrawW > 0 && m_DrawH > 0 &&
        ScalerOpen(hdr.biWidth, hdr.biHeight, m_DrawW, m_DrawH)) {
      BYTE* scaled = m_ScaleBuf.Get(size_t((m_DrawW * 3 + 3) / 4 * 4) * m_DrawH);
      // bits and the header change only after success, so a failed scaling still leaves a valid
      // picture for DrawDib to stretch.
      if (scaled && Scaler().pfnProcess(0, 1, bits, scaled)) {
        bits = scaled;
        hdr.biWidth = srcW = m_DrawW;
        hdr.biHeight = srcH = m_DrawH;
        hdr.biSizeImage = DWORD(DibStride(m_DrawW) * m_DrawH);
      }
    }
    // Nothing else clears the area beside the picture, since erasing is suppressed. Unused bars
    // are empty rectangles and are skipped.
    for (const RECT& r : m_Bars) FillSolidRect(hdc, r, RGB(0, 0, 0));
    // Without the scaler DrawDib stretches the picture itself.
    drawn = DrawDibDraw(m_DrawDibs[main], hdc, m_DrawX, m_DrawY, m_DrawW, m_DrawH, &dib.hdr, const_cast<BYTE*>(bits),
                        0, 0, srcW, srcH, 0) != FALSE;
  }
  return drawn;
}
