// TalCodec.dll: the recorder's general codec. Decodes the run-length format of
// TalFormat.h through the recorder's command entry point UserProcLib and, as an
// installable Video for Windows decompressor, through DriverProc.
#include <windows.h>
#include <mmsystem.h>
#include <vfw.h>

#include <new>
#include <vector>

#include "base/CsLock.h"
#include "recorder/talcodec/TalFormat.h"

namespace {

struct Decoder {
  std::vector<uint8_t> ref;  // previous picture, unpadded rows
  int width = 0, height = 0;
  int outHeight = 0;         // asked-for picture height (twice the coded one for fields)
  bool open = false;
};

const int kInstances = 16;
Decoder g_Instances[kInstances];
volatile LONG g_nDecodeCalls = 0;  // decode requests (UserProcLib command 4 and ICM_DECOMPRESS)
volatile LONG g_nProcCalls = 0;    // every UserProcLib call
CRITICAL_SECTION g_cs;

// One frame from `src` into DIB rows at `dst` (capacity `cap` bytes) of height `outH`
// (0 = coded height). Fills width and height of the picture written.
bool DecodeInto(Decoder& d, const void* src, size_t n, uint8_t* dst, size_t cap, int outH, int* pW, int* pH) {
  int w = 0, h = 0;
  if (!talfmt::Decode(src, n, &d.ref, &w, &h)) {
    d.ref.clear();
    return false;
  }
  d.width = w;
  d.height = h;
  if (outH != 2 * h) outH = h;
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  if (!dst || stride * outH > cap) return false;
  if (!talfmt::ToDib(d.ref, w, h, dst, outH)) return false;
  *pW = w;
  *pH = outH;
  return true;
}

bool IsRgb24(const BITMAPINFOHEADER* b) {
  return b->biBitCount == 24 && b->biPlanes == 1 && b->biWidth > 0 && b->biHeight > 0;
}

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
      d = Decoder();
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
      const size_t cap = size_t(out[1]) * out[2] * 6;
      int w = 0, h = 0;
      if (DecodeInto(d, reinterpret_cast<const void*>(in[8]), in[5], reinterpret_cast<uint8_t*>(out[8]), cap,
                     d.outHeight, &w, &h)) {
        out[1] = w;
        out[2] = h;
        rc = 1;
      } else {
        out[1] = out[2] = 0;  // nothing to show
      }
      break;
    }
    case 5:
      d.ref.clear();
      rc = d.open;
      break;
    case 1:
      d = Decoder();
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
      Decoder* n = new (std::nothrow) Decoder();
      if (o) const_cast<ICOPEN*>(o)->dwError = n ? ICERR_OK : ICERR_MEMORY;
      return reinterpret_cast<LRESULT>(n);
    }
    case DRV_CLOSE:
      delete d;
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
      out->biSizeImage = ((in->biWidth * 3 + 3) & ~3) * in->biHeight;
      return ICERR_OK;
    }
    case ICM_DECOMPRESS_BEGIN: {
      const BITMAPINFOHEADER* out = reinterpret_cast<BITMAPINFOHEADER*>(lParam2);
      if (!d || !QueryFormats(reinterpret_cast<BITMAPINFOHEADER*>(lParam1), out)) return ICERR_BADFORMAT;
      d->ref.clear();
      d->outHeight = out ? out->biHeight : 0;
      d->open = true;
      return ICERR_OK;
    }
    case ICM_DECOMPRESS: {
      const ICDECOMPRESS* ic = reinterpret_cast<const ICDECOMPRESS*>(lParam1);
      if (!d || !ic || !ic->lpbiInput || !ic->lpbiOutput || !ic->lpInput || !ic->lpOutput) return ICERR_BADPARAM;
      InterlockedIncrement(&g_nDecodeCalls);
      const BITMAPINFOHEADER* out = ic->lpbiOutput;
      const size_t stride = (size_t(out->biWidth) * 3 + 3) & ~size_t(3);
      size_t cap = stride * out->biHeight;
      if (out->biSizeImage && out->biSizeImage < cap) cap = out->biSizeImage;
      const size_t n = ic->lpbiInput->biSizeImage;  // the sample's size, set by the reader
      int w = 0, h = 0;
      if (n == 0) return ICERR_BADFORMAT;
      if (!DecodeInto(*d, ic->lpInput, n, static_cast<uint8_t*>(ic->lpOutput), cap, out->biHeight, &w, &h))
        return ICERR_ERROR;
      return (w == out->biWidth && h == out->biHeight) ? ICERR_OK : ICERR_ERROR;
    }
    case ICM_DECOMPRESS_END:
      if (d) d->ref.clear();
      return ICERR_OK;
  }
  if (msg >= ICM_USER) return ICERR_UNSUPPORTED;
  return DefDriverProc(dwDriverId, hdrvr, msg, lParam1, lParam2);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&g_cs);
  if (reason == DLL_PROCESS_DETACH) DeleteCriticalSection(&g_cs);
  return TRUE;
}

}  // extern "C"
