/*
 * Converts pictures between device-independent bitmaps, 24-bit BGR rows and compressed JPEG or PNG
 * bytes. DibToBgr copies plain 24- and 32-bit rows itself and lets GDI draw other layouts into a
 * 24-bit section. The codec methods share one imaging factory, made in the constructor, and fail
 * at once when it is null. Both encoders go through Encode, which writes into a memory stream and
 * copies the result out; Decode runs the other way through a format converter. Interface pointers
 * start as null and are released at the end of the method, whether or not its steps succeeded.
 */
#include "export/ImageCodec.h"

#include <ocidl.h>
#include <wincodec.h>

#include <string.h>

namespace {

// Accepts null and leaves null behind, so cleanup code can call it for pointers that were never
// filled.
template <class T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

bool DibToBgr(const BITMAPINFOHEADER* h, const void* pBits, BgrPicture* pOut) {
  // The lower bound on biHeight is tested before the sign is flipped below, so the negation cannot
  // overflow.
  if (!h || !pBits || h->biWidth <= 0 || h->biHeight == 0 || h->biWidth > 8192 || h->biHeight > 8192 ||
      h->biHeight < -8192)
    return false;
  const int w = h->biWidth, ht = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  const bool bottomUp = h->biHeight > 0;
  pOut->nWidth = w;
  pOut->nHeight = ht;
  pOut->nStride = w * 3;
  pOut->Bits.assign(size_t(pOut->nStride) * ht, 0);
  if (h->biCompression == BI_RGB && (h->biBitCount == 24 || h->biBitCount == 32)) {
    const int bpp = h->biBitCount / 8;
    // DIB rows are padded to a multiple of 4 bytes while pOut is packed: 5 pixels at 24 bits give
    // 15 bytes, so src is 16 and nStride stays 15.
    const int src = (w * bpp + 3) & ~3;
    const uint8_t* b = static_cast<const uint8_t*>(pBits);
    for (int y = 0; y < ht; ++y) {
      // A bottom-up DIB stores the last row first; with ht 480, output row 0 comes from source row
      // 479.
      const uint8_t* s = b + size_t(src) * (bottomUp ? ht - 1 - y : y);
      uint8_t* d = &pOut->Bits[size_t(pOut->nStride) * y];
      if (bpp == 3) {
        memcpy(d, s, size_t(w) * 3);
      } else {
        // Takes the first three bytes of each 4-byte pixel (blue, green, red) and drops the
        // fourth.
        for (int x = 0; x < w; ++x) memcpy(d + 3 * x, s + 4 * x, 3);
      }
    }
    return true;
  }
  // Anything else GDI turns into 24-bit rows.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // The negative height makes the section top-down, so its rows are in the same order as those of
  // pOut.
  bi.bmiHeader.biHeight = -ht;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* dst = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &dst, nullptr, 0) : nullptr;
  bool ok = false;
  if (bmp) {
    HGDIOBJ old = SelectObject(dc, bmp);
    ok = SetDIBitsToDevice(dc, 0, 0, w, ht, 0, 0, 0, ht, pBits, reinterpret_cast<const BITMAPINFO*>(h),
                           DIB_RGB_COLORS) > 0;
    // GDI may batch drawing calls; the flush makes sure the pixels are in the section before they
    // are read through dst.
    GdiFlush();
    const int src = (w * 3 + 3) & ~3;
    if (ok)
      for (int y = 0; y < ht; ++y)
        memcpy(&pOut->Bits[size_t(pOut->nStride) * y], static_cast<uint8_t*>(dst) + size_t(src) * y, size_t(w) * 3);
    // A bitmap cannot be deleted while it is selected into a device context, so the old object
    // goes back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
  }
  if (dc) DeleteDC(dc);
  return ok;
}

CImageCodec::CImageCodec() {
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&m_pFactory))))
    m_pFactory = nullptr;
}

CImageCodec::~CImageCodec() { Release(m_pFactory); }

bool CImageCodec::EncodeJpeg(const BgrPicture& pic, int nQuality, std::vector<uint8_t>* pOut) {
  return Encode(true, pic, nQuality, pOut);
}

bool CImageCodec::EncodePng(const BgrPicture& pic, std::vector<uint8_t>* pOut) { return Encode(false, pic, 0, pOut); }

// pOut is emptied first, so a failed call does not leave an earlier picture in it.
bool CImageCodec::Encode(bool bJpeg, const BgrPicture& pic, int nQuality, std::vector<uint8_t>* pOut) {
  pOut->clear();
  if (!m_pFactory || pic.nWidth <= 0 || pic.nHeight <= 0) return false;
  IStream* stream = nullptr;
  IWICBitmapEncoder* enc = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* props = nullptr;
  // The chain stops at the first failure. TRUE ties the memory block to the stream, so the bytes
  // must be copied out before the stream is released.
  bool ok = SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
            SUCCEEDED(m_pFactory->CreateEncoder(bJpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatPng, nullptr,
                                                &enc)) &&
            SUCCEEDED(enc->Initialize(stream, WICBitmapEncoderNoCache)) &&
            SUCCEEDED(enc->CreateNewFrame(&frame, &props));
  if (ok && bJpeg && props) {
    PROPBAG2 opt{};
    opt.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R4;
    // The encoder expects a fraction: 85 becomes 0.85, while 0 is raised to 0.01 and 250 is cut to
    // 1.0. The option has to be written before frame->Initialize reads the bag.
    v.fltVal = float(nQuality < 1 ? 1 : nQuality > 100 ? 100 : nQuality) / 100.0f;
    props->Write(1, &opt, &v);
  }
  // SetPixelFormat may replace fmt with the nearest layout the encoder supports, hence the
  // comparison afterwards.
  WICPixelFormatGUID fmt = GUID_WICPixelFormat24bppBGR;
  ok = ok && SUCCEEDED(frame->Initialize(props)) && SUCCEEDED(frame->SetSize(pic.nWidth, pic.nHeight)) &&
       SUCCEEDED(frame->SetPixelFormat(&fmt));
  if (ok && memcmp(&fmt, &GUID_WICPixelFormat24bppBGR, sizeof(fmt)) != 0) {
    // The encoder wants another layout: let the component convert the rows.
    IWICBitmap* bmp = nullptr;
    ok = SUCCEEDED(m_pFactory->CreateBitmapFromMemory(pic.nWidth, pic.nHeight, GUID_WICPixelFormat24bppBGR,
                                                      pic.nStride, UINT(pic.Bits.size()),
                                                      const_cast<BYTE*>(pic.Bits.data()), &bmp)) &&
         SUCCEEDED(frame->WriteSource(bmp, nullptr));
    Release(bmp);
  } else if (ok) {
    ok = SUCCEEDED(frame->WritePixels(pic.nHeight, pic.nStride, UINT(pic.Bits.size()),
                                      const_cast<BYTE*>(pic.Bits.data())));
  }
  // The frame has to be committed before the encoder that contains it.
  ok = ok && SUCCEEDED(frame->Commit()) && SUCCEEDED(enc->Commit());
  if (ok) {
    // The memory block can be larger than the data written, so the length comes from the stream
    // and not from the block.
    STATSTG st{};
    HGLOBAL hg = nullptr;
    ok = SUCCEEDED(stream->Stat(&st, STATFLAG_NONAME)) && SUCCEEDED(GetHGlobalFromStream(stream, &hg));
    const void* p = ok ? GlobalLock(hg) : nullptr;
    if (p) {
      const uint8_t* b = static_cast<const uint8_t*>(p);
      pOut->assign(b, b + st.cbSize.QuadPart);
      GlobalUnlock(hg);
    }
    ok = p != nullptr && !pOut->empty();
  }
  Release(props);
  Release(frame);
  Release(enc);
  Release(stream);
  return ok;
}

bool CImageCodec::Decode(const void* pData, size_t nSize, BgrPicture* pOut) {
  if (!m_pFactory || !pData || nSize == 0) return false;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* dec = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* conv = nullptr;
  UINT w = 0, h = 0;
  // The stream reads straight from pData without a copy, so the caller's buffer must stay valid
  // during the call. Only frame 0 is decoded, and the size limit is checked before memory is
  // reserved for the pixels.
  bool ok = SUCCEEDED(m_pFactory->CreateStream(&stream)) &&
            SUCCEEDED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(pData)), DWORD(nSize))) &&
            SUCCEEDED(m_pFactory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &dec)) &&
            SUCCEEDED(dec->GetFrame(0, &frame)) && SUCCEEDED(m_pFactory->CreateFormatConverter(&conv)) &&
            SUCCEEDED(conv->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                       WICBitmapPaletteTypeCustom)) &&
            SUCCEEDED(conv->GetSize(&w, &h)) && w > 0 && h > 0 && w <= 8192 && h <= 8192;
  if (ok) {
    pOut->nWidth = int(w);
    pOut->nHeight = int(h);
    pOut->nStride = int(w) * 3;
    pOut->Bits.assign(size_t(pOut->nStride) * h, 0);
    ok = SUCCEEDED(conv->CopyPixels(nullptr, UINT(pOut->nStride), UINT(pOut->Bits.size()), pOut->Bits.data()));
  }
  Release(conv);
  Release(frame);
  Release(dec);
  Release(stream);
  return ok;
}
