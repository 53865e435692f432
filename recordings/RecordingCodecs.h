// The recorder's codec libraries, the handler code table that selects one, and
// the blocks passed to them.
#pragma once
#include <windows.h>

#include <string>

// UserProcLib(command, instance, argument 1, argument 2, argument 3).
typedef int(__stdcall* PFN_UserProcLib)(DWORD, DWORD, DWORD, DWORD, DWORD);

enum CodecProc { CODEC_NONE = -1, CODEC_GENERAL = 0, CODEC_TM20 = 1, CODEC_MPEG4 = 2, CODEC_H264 = 3 };

// Procedure selected by a handler code (four characters, little-endian).
CodecProc CodecProcForHandler(DWORD fccHandler);
// One of the recorder's own nine codes, in their upper-case forms.
bool IsRecorderHandler(DWORD fccHandler);
constexpr DWORD MakeFourCC(const char* s) {
  return DWORD(BYTE(s[0])) | DWORD(BYTE(s[1])) << 8 | DWORD(BYTE(s[2])) << 16 | DWORD(BYTE(s[3])) << 24;
}
std::string FourCCText(DWORD fcc);

// Settings block of command 2: 28 signed 32-bit values (one a 32-bit float).
const int kCodecSettingsCount = 28;
const INT32* CodecSettingsBlock();

// Codec extra-data block pointed to from the picture format.
const int kCodecExtraSize = 70;

// Corrects a stream's picture format for the recorder's codes: height doubled for
// half-height field pictures (ratio 250, 266, 267, 300), image size height * width * 3,
// and (for the recorder's codes other than "TALX") the extra-data field set to pExtra.
void CorrectPictureFormat(BITMAPINFOHEADER* pbi, DWORD fccHandler, const void* pExtra);

// Input and output frame blocks of command 4 (ten 32-bit fields, counted from 1).
struct CodecFrameBlock {
  DWORD f[10];
};
void MakeInputBlock(CodecFrameBlock* p, int width, int height, DWORD size, const void* data);
void MakeOutputBlock(CodecFrameBlock* p, int width, int height, void* buffer);

class CRecordingCodecs {
 public:
  CRecordingCodecs() = default;
  ~CRecordingCodecs() { Unload(); }
  CRecordingCodecs(const CRecordingCodecs&) = delete;
  CRecordingCodecs& operator=(const CRecordingCodecs&) = delete;

  // Loads the four libraries from "<host>Install Codec\" or else "<host>".
  void Load(const std::string& hostFolder);
  void Unload();
  // 1 when a procedure was called, 0 when refused (unknown code or no procedure).
  int Call(DWORD nCommand, DWORD fccHandler, DWORD nInstance, DWORD a1, DWORD a2, DWORD a3);

  bool HasProc(CodecProc p) const { return p >= 0 && p < 4 && m_pfn[p] != nullptr; }
  HMODULE Module(CodecProc p) const { return (p >= 0 && p < 4) ? m_hLib[p] : nullptr; }

 private:
  HMODULE m_hLib[4] = {};
  PFN_UserProcLib m_pfn[4] = {};
};
