// TalCodec.dll: the recorder's general codec. Decodes the run-length format of
// TalFormat.h through the recorder's command entry point UserProcLib and, as an
// installable Video for Windows decompressor, through DriverProc.
//
// Every size comes from outside (the frame header, the blocks and formats of the
// caller): the picture is decoded only when it fits the caller's buffer, computed in
// 64 bits. The library uses no C++ library: the C++ run-time of this tool chain keeps two
// handles per thread that a library unload leaves behind, and Video for Windows loads and
// unloads a decompressor on every open.
#include <windows.h>
#include <mmsystem.h>
#include <vfw.h>

#include "core/CsLock.h"
#include "recorder/talcodec/TalFormat.h"

namespace {

struct Decoder {
  uint8_t* ref;       // previous picture, unpadded rows
  size_t refCap;
  bool refValid;
  int width, height;  // of the picture in ref
  int outHeight;      // asked-for picture height (twice the coded one for fields)
  bool open;
};

const int kInstances = 16;
Decoder g_Instances[kInstances];
volatile LONG g_nDecodeCalls = 0;  // decode requests (UserProcLib command 4 and ICM_DECOMPRESS)
volatile LONG g_nProcCalls = 0;    // every UserProcLib call
CRITICAL_SECTION g_cs;

void Reset(Decoder& d) {
  if (d.ref) HeapFree(GetProcessHeap(), 0, d.ref);
  ZeroMemory(&d, sizeof(d));
}

// One frame (n bytes at src) into DIB rows at dst, a buffer of cap bytes, of height outH
// (twice the coded height for fields, otherwise the coded one). Fills the size written.
bool DecodeInto(Decoder& d, const void* src, size_t n, uint8_t* dst, uint64_t cap, int outH, int* pW, int* pH) {
  talfmt::FrameHeader h;
  if (!talfmt::ReadHeader(src, n, &h)) {
    d.refValid = false;
    return false;
  }
  const size_t bytes = talfmt::PictureBytes(h);
  const bool sameSize = d.refValid && d.width == h.width && d.height == h.height;
  if (d.refCap < bytes) {
    if (d.ref) HeapFree(GetProcessHeap(), 0, d.ref);
    d.ref = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    d.refCap = d.ref ? bytes : 0;
    d.refValid = false;
    if (!d.ref) return false;
  }
  if (!talfmt::DecodeInto(src, h, d.ref, sameSize)) {
    d.refValid = false;
    return false;
  }
  d.refValid = true;
  d.width = h.width;
  d.height = h.height;
  if (outH != 2 * h.height) outH = h.height;
  const size_t room = cap > uint64_t(SIZE_MAX) ? SIZE_MAX : size_t(cap);
  if (!talfmt::ToDib(d.ref, h.width, h.height, dst, room, outH)) return false;
  *pW = h.width;
  *pH = outH;
  return true;
}

bool IsRgb24(const BITMAPINFOHEADER* b) {
  return b->biBitCount == 24 && b->biPlanes == 1 && b->biWidth > 0 && b->biHeight > 0 &&
         uint64_t(b->biWidth) * uint64_t(b->biHeight) <= talfmt::kMaxPixels;
}

uint64_t DibBytes(LONG w, LONG h) { return ((uint64_t(w) * 3 + 3) & ~uint64_t(3)) * uint64_t(h); }

}  // namespace

extern "C" {

// Decode requests since the library was loaded, by either entry point.
LONG __stdcall TalCodecDecodeCount() { return g_nDecodeCalls; }
// UserProcLib calls of any command since the library was loaded.
LONG __stdcall TalCodecCallCount() { return g_nProcCalls; }

// Command contract: 0 open, 2 settings, 3 formats, 4 decode, 5 end, 1 close.
int __stdcall UserProcLib(DWORD nCommand, DWORD nInstance, DWORD a1, DWORD a2, DWORD a3) {
  InterlockedIncrement(&g_nProcCalls);
  if (nInstance >= DWORD(kInstances)) return 0;
  CsLock lock(g_cs);
  Decoder& d = g_Instances[nInstance];
  int rc = 0;
  switch (nCommand) {
    case 0:
      Reset(d);
      d.open = true;
      rc = 1;
      break;
    case 2:
      rc = d.open && a3 != 0;
      break;
    case 3: {
      const BITMAPINFOHEADER* want = reinterpret_cast<const BITMAPINFOHEADER*>(a2);
      if (d.open && want && want->biHeight > 0) {
        d.outHeight = want->biHeight;
        rc = 1;
      }
      break;
    }
    case 4: {
      InterlockedIncrement(&g_nDecodeCalls);
      DWORD* in = reinterpret_cast<DWORD*>(a1);
      DWORD* out = reinterpret_cast<DWORD*>(a2);
      if (!d.open || !in || !out) break;
      // The caller's output buffer: width x height x 6 bytes, as the block says.
      const uint64_t cap = uint64_t(out[1]) * uint64_t(out[2]) * 6;
      int w = 0, h = 0;
      if (DecodeInto(d, reinterpret_cast<const void*>(UINT_PTR(in[8])), in[5],
                     reinterpret_cast<uint8_t*>(UINT_PTR(out[8])), cap, d.outHeight, &w, &h)) {
        out[1] = w;
        out[2] = h;
        rc = 1;
      } else {
        out[1] = out[2] = 0;  // nothing to show
      }
      break;
    }
    case 5:
      d.refValid = false;
      rc = d.open;
      break;
    case 1:
      Reset(d);
      rc = 1;
      break;
  }
  return rc;
}

// ---- Installable decompressor ---------------------------------------------------

static bool QueryFormats(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
  if (!in || !talfmt::IsServedCode(in->biCompression) || !IsRgb24(in)) return false;
  if (!out) return true;
  if (!IsRgb24(out) || out->biWidth != in->biWidth) return false;
  if (out->biHeight != in->biHeight && out->biHeight != 2 * in->biHeight) return false;
  // Plain RGB, or the recorder's own code standing for RGB in the corrected format.
  return out->biCompression == BI_RGB || talfmt::IsServedCode(out->biCompression);
}

LRESULT WINAPI DriverProc(DWORD_PTR dwDriverId, HDRVR hdrvr, UINT msg, LPARAM lParam1, LPARAM lParam2) {
  Decoder* d = reinterpret_cast<Decoder*>(dwDriverId);
  switch (msg) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
      return 1;
    case DRV_OPEN: {
      const ICOPEN* o = reinterpret_cast<const ICOPEN*>(lParam2);
      if (o && o->fccType && o->fccType != ICTYPE_VIDEO) return 0;
      Decoder* n = static_cast<Decoder*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Decoder)));
      if (o) const_cast<ICOPEN*>(o)->dwError = n ? ICERR_OK : ICERR_MEMORY;
      return reinterpret_cast<LRESULT>(n);
    }
    case DRV_CLOSE:
      if (d) {
        Reset(*d);
        HeapFree(GetProcessHeap(), 0, d);
      }
      return 1;
    case DRV_QUERYCONFIGURE:
      return 0;
    case ICM_GETINFO: {
      ICINFO* info = reinterpret_cast<ICINFO*>(lParam1);
      if (!info || DWORD(lParam2) < sizeof(ICINFO)) return 0;
      ZeroMemory(info, sizeof(ICINFO));
      info->dwSize = sizeof(ICINFO);
      info->fccType = ICTYPE_VIDEO;
      info->fccHandler = mmioFOURCC('T', 'A', 'L', 'V');
      info->dwFlags = 0;
      info->dwVersion = 0x00010000;
      info->dwVersionICM = ICVERSION;
      lstrcpyW(info->szName, L"TalCodec");
      lstrcpyW(info->szDescription, L"Tillscope run-length video");
      return sizeof(ICINFO);
    }
    case ICM_DECOMPRESS_QUERY:
      return QueryFormats(reinterpret_cast<BITMAPINFOHEADER*>(lParam1), reinterpret_cast<BITMAPINFOHEADER*>(lParam2))
                 ? ICERR_OK
                 : ICERR_BADFORMAT;
    case ICM_DECOMPRESS_GET_FORMAT: {
      const BITMAPINFOHEADER* in = reinterpret_cast<BITMAPINFOHEADER*>(lParam1);
      BITMAPINFOHEADER* out = reinterpret_cast<BITMAPINFOHEADER*>(lParam2);
      if (!QueryFormats(in, nullptr)) return ICERR_BADFORMAT;
      if (!out) return sizeof(BITMAPINFOHEADER);
      ZeroMemory(out, sizeof(*out));
      out->biSize = sizeof(BITMAPINFOHEADER);
      out->biWidth = in->biWidth;
      out->biHeight = in->biHeight;
      out->biPlanes = 1;
      out->biBitCount = 24;
      out->biCompression = BI_RGB;
      out->biSizeImage = DWORD(DibBytes(in->biWidth, in->biHeight));
      return ICERR_OK;
    }
    case ICM_DECOMPRESS_BEGIN: {
      const BITMAPINFOHEADER* out = reinterpret_cast<BITMAPINFOHEADER*>(lParam2);
      if (!d || !QueryFormats(reinterpret_cast<BITMAPINFOHEADER*>(lParam1), out)) return ICERR_BADFORMAT;
      d->refValid = false;
      d->outHeight = out ? out->biHeight : 0;
      d->open = true;
      return ICERR_OK;
    }
    case ICM_DECOMPRESS: {
      const ICDECOMPRESS* ic = reinterpret_cast<const ICDECOMPRESS*>(lParam1);
      if (!d || !ic || !ic->lpbiInput || !ic->lpbiOutput || !ic->lpInput || !ic->lpOutput) return ICERR_BADPARAM;
      InterlockedIncrement(&g_nDecodeCalls);
      const BITMAPINFOHEADER* out = ic->lpbiOutput;
      // Bottom-up 24-bit rows only; the buffer holds what the format declares.
      if (out->biWidth <= 0 || out->biHeight <= 0 || out->biBitCount != 24) return ICERR_BADFORMAT;
      uint64_t cap = DibBytes(out->biWidth, out->biHeight);
      if (out->biSizeImage && out->biSizeImage < cap) cap = out->biSizeImage;
      const size_t n = ic->lpbiInput->biSizeImage;  // the sample's size, set by the reader
      int w = 0, h = 0;
      if (n == 0) return ICERR_BADFORMAT;
      if (!DecodeInto(*d, ic->lpInput, n, static_cast<uint8_t*>(ic->lpOutput), cap, out->biHeight, &w, &h))
        return ICERR_ERROR;
      return (w == out->biWidth && h == out->biHeight) ? ICERR_OK : ICERR_ERROR;
    }
    case ICM_DECOMPRESS_END:
      if (d) d->refValid = false;
      return ICERR_OK;
  }
  if (msg >= ICM_USER) return ICERR_UNSUPPORTED;
  return DefDriverProc(dwDriverId, hdrvr, msg, lParam1, lParam2);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_cs);
  if (reason == DLL_PROCESS_DETACH) {
    for (Decoder& d : g_Instances) Reset(d);
    DeleteCriticalSection(&g_cs);
  }
  return TRUE;
}

}  // extern "C"
