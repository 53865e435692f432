// Pictures through the Windows Imaging Component: JPEG (clip frames) and PNG (the still)
// from 24-bit BGR rows, and decoding back (checks). Use on a thread that has COM
// initialised; one object per thread.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

struct IWICImagingFactory;

// A 24-bit BGR picture, rows top-down, `Stride` bytes apart.
struct BgrPicture {
  int nWidth = 0, nHeight = 0, nStride = 0;
  std::vector<uint8_t> Bits;
  const uint8_t* Row(int y) const { return Bits.data() + size_t(nStride) * y; }
};

// A decoded DIB (bottom-up or top-down, 8 to 32 bits, with its colour table after the
// header) as a BgrPicture. False when the header is not a picture GDI can read.
bool DibToBgr(const BITMAPINFOHEADER* pHeader, const void* pBits, BgrPicture* pOut);

class CImageCodec {
 public:
  CImageCodec();
  ~CImageCodec();
  CImageCodec(const CImageCodec&) = delete;
  CImageCodec& operator=(const CImageCodec&) = delete;

  bool Usable() const { return m_pFactory != nullptr; }
  // nQuality 1..100.
  bool EncodeJpeg(const BgrPicture& pic, int nQuality, std::vector<uint8_t>* pOut);
  bool EncodePng(const BgrPicture& pic, std::vector<uint8_t>* pOut);
  // Any format the component reads, as 24-bit BGR.
  bool Decode(const void* pData, size_t nSize, BgrPicture* pOut);

 private:
  bool Encode(bool bJpeg, const BgrPicture& pic, int nQuality, std::vector<uint8_t>* pOut);
  IWICImagingFactory* m_pFactory = nullptr;
};
