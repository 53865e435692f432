#include "recordings/RecordingCodecs.h"

#include <string.h>

namespace {

struct HandlerEntry {
  const char* code;
  CodecProc proc;
};

const HandlerEntry kHandlers[] = {
    {"TM20", CODEC_TM20},    {"Tm20", CODEC_TM20},    {"tm20", CODEC_TM20},    {"TM40", CODEC_MPEG4},
    {"Tm40", CODEC_MPEG4},   {"tm40", CODEC_MPEG4},   {"TMP4", CODEC_MPEG4},   {"Tmp4", CODEC_MPEG4},
    {"tmp4", CODEC_MPEG4},   {"T264", CODEC_H264},    {"t264", CODEC_H264},    {"TALV", CODEC_GENERAL},
    {"TalV", CODEC_GENERAL}, {"Talv", CODEC_GENERAL}, {"talv", CODEC_GENERAL}, {"TALX", CODEC_GENERAL},
    {"TalX", CODEC_GENERAL}, {"Talx", CODEC_GENERAL}, {"talx", CODEC_GENERAL},
};

const char* const kRecorderCodes[] = {"TALX", "TM20", "TMP4", "T264", "TM40", "TALV", "TAVC", "TJPG", "TM4H"};

const char* const kLibraries[4] = {"TalCodec.dll", "TKTM20.dll", "TKAMP4.dll", "TK264.dll"};

}  // namespace

CodecProc CodecProcForHandler(DWORD fccHandler) {
  for (const HandlerEntry& e : kHandlers)
    if (MakeFourCC(e.code) == fccHandler) return e.proc;
  return CODEC_NONE;
}

bool IsRecorderHandler(DWORD fccHandler) {
  for (const char* c : kRecorderCodes)
    if (MakeFourCC(c) == fccHandler) return true;
  return false;
}

std::string FourCCText(DWORD fcc) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = char((fcc >> (8 * i)) & 0xFF);
  return s;
}

const INT32* CodecSettingsBlock() {
  static INT32 block[kCodecSettingsCount];
  static bool built = false;
  if (!built) {
    const INT32 v[kCodecSettingsCount] = {2000, 10, 20, 128, 5, 520, 5, 0, 0, 1, 0, 0, 0,          0,
                                          0,    0,  12, 1,   900000, 3, 5, 0, 1000000000, 30, 0, 0, 1, 1};
    memcpy(block, v, sizeof(block));
    const float f = 0.2f;
    memcpy(&block[21], &f, sizeof(f));
    built = true;
  }
  return block;
}

void CorrectPictureFormat(BITMAPINFOHEADER* pbi, DWORD fccHandler, const void* pExtra) {
  if (!pbi) return;
  if (pbi->biHeight != 0) {
    const LONG ratio = pbi->biWidth * 100 / pbi->biHeight;
    if (ratio == 250 || ratio == 266 || ratio == 267 || ratio == 300) pbi->biHeight *= 2;
  }
  pbi->biSizeImage = DWORD(pbi->biHeight * pbi->biWidth * 3);
  if (IsRecorderHandler(fccHandler) && fccHandler != MakeFourCC("TALX"))
    pbi->biXPelsPerMeter = LONG(reinterpret_cast<INT_PTR>(pExtra));
}

void MakeInputBlock(CodecFrameBlock* p, int width, int height, DWORD size, const void* data) {
  memset(p, 0, sizeof(*p));
  p->f[1] = DWORD(width);
  p->f[2] = DWORD(height);
  p->f[5] = size;
  p->f[8] = DWORD(reinterpret_cast<UINT_PTR>(data));
  p->f[9] = 5;
}

void MakeOutputBlock(CodecFrameBlock* p, int width, int height, void* buffer) {
  memset(p, 0, sizeof(*p));
  p->f[1] = DWORD(width);
  p->f[2] = DWORD(height);
  p->f[8] = DWORD(reinterpret_cast<UINT_PTR>(buffer));
}

void CRecordingCodecs::Load(const std::string& hostFolder) {
  Unload();
  for (int i = 0; i < 4; ++i) {
    HMODULE h = LoadLibraryA((hostFolder + "Install Codec\\" + kLibraries[i]).c_str());
    if (!h) h = LoadLibraryA((hostFolder + kLibraries[i]).c_str());
    if (!h) continue;
    FARPROC p = GetProcAddress(h, "UserProcLib");
    if (!p) p = GetProcAddress(h, "UserProcLib@20");
    if (!p) p = GetProcAddress(h, "_UserProcLib@20");
    m_hLib[i] = h;
    m_pfn[i] = reinterpret_cast<PFN_UserProcLib>(reinterpret_cast<void*>(p));
  }
}

void CRecordingCodecs::Unload() {
  for (int i = 0; i < 4; ++i) {
    if (m_hLib[i]) FreeLibrary(m_hLib[i]);
    m_hLib[i] = nullptr;
    m_pfn[i] = nullptr;
  }
}

int CRecordingCodecs::Call(DWORD nCommand, DWORD fccHandler, DWORD nInstance, DWORD a1, DWORD a2, DWORD a3) {
  const CodecProc p = CodecProcForHandler(fccHandler);
  if (p == CODEC_NONE || !m_pfn[p]) return 0;
  m_pfn[p](nCommand, nInstance, a1, a2, a3);
  return 1;
}
