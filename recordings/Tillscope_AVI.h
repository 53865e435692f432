// Decoding engine: opens one recording, turns frame numbers into pictures and draws
// them, scaled with their proportions kept, into its own child window.
#pragma once
#include <windows.h>
#include <vfw.h>

#include <string>

#include "ui/Window.h"
#include "recordings/RecordingCodecs.h"
#include "recordings/RecordingFile.h"

// What the engine asks of the window that owns it (the video player window).
class CTillscopeAviOwner {
 public:
  virtual ~CTillscopeAviOwner() = default;
  // Frame the engine draws on paint and redraw requests.
  virtual int AviCurrentFrame() const = 0;
  // Parent window of the engine window.
  virtual HWND AviOwnerHwnd() const = 0;
};

// Byte buffer that grows (to twice its capacity or the size asked for, at least
// 1024 bytes) and is reused; contents are not kept when it grows.
class CGrowBuffer {
 public:
  CGrowBuffer() = default;
  ~CGrowBuffer() { delete[] m_p; }
  CGrowBuffer(const CGrowBuffer&) = delete;
  CGrowBuffer& operator=(const CGrowBuffer&) = delete;
  BYTE* Get(size_t n);
  BYTE* Data() const { return m_p; }
  size_t Capacity() const { return m_cap; }
  void Free() {
    delete[] m_p;
    m_p = nullptr;
    m_cap = 0;
  }

 private:
  BYTE* m_p = nullptr;
  size_t m_cap = 0;
};

// Scale factors and drawn size of a picture in a target (pure arithmetic).
struct AviScale {
  float xs = 1, ys = 1;
  int drawW = 0, drawH = 0, drawX = 0, drawY = 0;
  RECT bars[4] = {};  // top, bottom, left, right (empty when not needed)
};
// Writes the "(Tillscope)" debugger texts of the factor rules when bTrace.
void ComputeAviScaleFactors(int w, int h, float* pxs, float* pys, bool bTrace);
AviScale ComputeAviScale(int picW, int picH, int targetW, int targetH, bool bTrace);

// Half-height cut for a target of height 240: only pictures of 480 or more lines,
// except 1280 x 1024.
bool AviNeedsHalfHeight(int picW, int picH, int targetH);

// A picture to draw: its header, with the colour table (or bit-field masks) after it.
struct AviDib {
  BITMAPINFOHEADER hdr;
  RGBQUAD colours[256];
};
// Takes a packed DIB as a frame decoder returns it. False when it is no bottom-up RGB
// picture or its rows are not all there (a damaged sample read short).
bool TakeDecodedDib(const BITMAPINFOHEADER* p, AviDib* pOut, const BYTE** pBits);

class CTillscope_AVI : public ui::Window {
  UI_DECLARE_MESSAGE_MAP()

 public:
  CTillscope_AVI();
  ~CTillscope_AVI() override;

  // Uses the recorder's codec libraries from the host folder for its own codes.
  void LoadCodecs(const std::string& hostFolder);
  // Clears the 70-byte extra-data block and copies the bytes when length <= 70.
  void SetCodecExtraData(const void* pData, int nLength);

  // Opens a recording; returns its frame count (0 on failure, nothing left open).
  // With nCreate 1 the window is created at rc if it does not exist, and shown.
  int Open(const char* pszPath, const RECT& rc, CTillscopeAviOwner* pOwner, int nCreate);
  void Close();
  bool Create(const RECT& rc, CTillscopeAviOwner* pOwner);
  void Move(int left, int top, int width, int height);
  void Hide();
  // Draws the owner's current frame through a window DC.
  void Redraw(bool bSequential);
  SYSTEMTIME FrameTime(int nFrame);
  // Decodes frame nFrame at the picture's own size, without drawing (no window needed).
  // The picture stays valid until the next decode, draw or close on this object.
  bool DecodeFrame(int nFrame, bool bSequential, AviDib* pDib, const BYTE** pBits);

  // Draws frame nFrame into hdc, target (0, 0, W, H). False when nothing was drawn.
  bool DrawFrame(HDC hdc, int nFrame, int W, int H, bool bSequential);

  // State, named as the engine's members are documented.
  CTillscopeAviOwner* m_Owner = nullptr;
  RECT m_Rect{};
  bool m_bShown = false;
  CRITICAL_SECTION m_csFile;
  CRITICAL_SECTION m_csFrames;
  PAVIFILE m_pFile = nullptr;
  PAVISTREAM m_Streams[kMaxRecordingStreams] = {};
  int m_nStreams = 0;
  PGETFRAME m_FrameDecoders[kMaxRecordingStreams] = {};
  HDRAWDIB m_DrawDibs[kMaxRecordingStreams] = {};
  int m_nMainStream = -1;
  PAVISTREAM m_pMainStream = nullptr;
  int m_nFrames = 0;
  int m_nDurationSec = 0;
  int m_nTextStream = -1;
  PAVISTREAM m_pTextStream = nullptr;
  int m_StartMs = 0, m_EndMs = 0, m_SpanMs = 1;
  DWORD m_VideoHandler = 0;
  int m_Width = 0, m_Height = 0;
  RECT m_FrameRect{};
  int m_Rate = 0;
  SYSTEMTIME m_FileTime{};
  bool m_bCodecsLoaded = false;
  CRecordingCodecs m_Codecs;
  bool m_bDirect = false;
  int m_nDirectStream = -1;
  DWORD m_DirectHandler = 0;
  int m_DirectWidth = 0, m_DirectHeight = 0;
  BYTE m_CodecExtra[kCodecExtraSize] = {};
  int m_LastSrcW = 0, m_LastSrcH = 0, m_LastDstW = 0, m_LastDstH = 0;
  int m_DrawW = 0, m_DrawH = 0;
  int m_DrawX = 0, m_DrawY = 0;
  RECT m_Bars[4] = {};
  bool m_bScalerOpen = false;
  int m_ScalerSizes[4] = {};
  CGrowBuffer m_ScaleBuf, m_HalfBuf, m_ReadBuf, m_DecodeBuf;

 protected:
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM);

 private:
  void CloseLocked();
  bool DecodeLocked(int f, bool bSequential, AviDib* pDib, const BYTE** pBits);
  void OpenStreamDecoder(int i, const AVISTREAMINFOA& si);
  bool ScalerOpen(int sw, int sh, int dw, int dh);
  void ScalerClose();

  BITMAPINFOHEADER m_DirectFormats[2] = {};  // command 3 formats (extra-data field 0, set)
};
