// TalScaler.dll: resizes 24-bit RGB pictures (rows padded to 4 bytes) by area
// averaging, one prepared size per instance.
#include <windows.h>

#include <vector>

namespace {

struct Scaler {
  bool open = false;
  int sw = 0, sh = 0, dw = 0, dh = 0;
  // Per target column/row: first source index and 16.16 weights of the covered span.
  std::vector<int> x0, x1, y0, y1;
};

const int kInstances = 8;
Scaler g_Scalers[kInstances];

int Stride(int w) { return (w * 3 + 3) & ~3; }

// Source span [i*s/d, (i+1)*s/d) in fixed point 16.16.
void Spans(int s, int d, std::vector<int>& a, std::vector<int>& b) {
  a.resize(d);
  b.resize(d);
  for (int i = 0; i < d; ++i) {
    a[i] = int((long long)i * s * 65536 / d);
    b[i] = int((long long)(i + 1) * s * 65536 / d);
  }
}

}  // namespace

extern "C" {

int __stdcall TalScalerOpen(int nInstance, int sw, int sh, int dw, int dh) {
  if (nInstance < 0 || nInstance >= kInstances || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return 0;
  if (sw > 16384 || sh > 16384 || dw > 16384 || dh > 16384) return 0;
  Scaler& s = g_Scalers[nInstance];
  s.sw = sw; s.sh = sh; s.dw = dw; s.dh = dh;
  Spans(sw, dw, s.x0, s.x1);
  Spans(sh, dh, s.y0, s.y1);
  s.open = true;
  return 1;
}

int __stdcall TalScalerProcess(int nInstance, int nMode, const BYTE* pSrc, BYTE* pDst) {
  if (nInstance < 0 || nInstance >= kInstances || nMode != 1 || !pSrc || !pDst) return 0;
  const Scaler& s = g_Scalers[nInstance];
  if (!s.open) return 0;
  const int ss = Stride(s.sw), ds = Stride(s.dw);
  std::vector<unsigned> acc(size_t(s.sw) * 3);
  for (int y = 0; y < s.dh; ++y) {
    // Vertical pass: weighted sum of the source rows covered by target row y.
    std::fill(acc.begin(), acc.end(), 0u);
    const int a = s.y0[y], b = s.y1[y];
    unsigned wsum = 0;
    for (int r = a >> 16; r < s.sh && (r << 16) < b; ++r) {
      int lo = r << 16 > a ? r << 16 : a, hi = (r + 1) << 16 < b ? (r + 1) << 16 : b;
      unsigned w = unsigned(hi - lo) >> 8;  // 8-bit fraction keeps sums in 32 bits
      if (!w) continue;
      const BYTE* row = pSrc + size_t(ss) * r;
      for (int i = 0; i < s.sw * 3; ++i) acc[i] += row[i] * w;
      wsum += w;
    }
    if (!wsum) wsum = 1;
    BYTE* out = pDst + size_t(ds) * y;
    for (int x = 0; x < s.dw; ++x) {
      const int c = s.x0[x], d = s.x1[x];
      unsigned long long sum[3] = {0, 0, 0};
      unsigned long long tw = 0;
      for (int col = c >> 16; col < s.sw && (col << 16) < d; ++col) {
        int lo = col << 16 > c ? col << 16 : c, hi = (col + 1) << 16 < d ? (col + 1) << 16 : d;
        unsigned w = unsigned(hi - lo) >> 8;
        if (!w) continue;
        for (int k = 0; k < 3; ++k) sum[k] += (unsigned long long)acc[col * 3 + k] * w;
        tw += w;
      }
      if (!tw) tw = 1;
      for (int k = 0; k < 3; ++k) out[x * 3 + k] = BYTE((sum[k] + (tw * wsum) / 2) / (tw * wsum));
    }
    for (int p = s.dw * 3; p < ds; ++p) out[p] = 0;
  }
  return 1;
}

int __stdcall TalScalerClose(int nInstance) {
  if (nInstance < 0 || nInstance >= kInstances) return 0;
  g_Scalers[nInstance] = Scaler();
  return 1;
}

}  // extern "C"
