/*
 * Exercises the path from a recording's four-character code to decoded pixels: choosing a
 * procedure, correcting the picture format, filling the parameter blocks, loading the libraries
 * from a host folder, and running TalCodec both through UserProcLib and as a Video for Windows
 * driver. Pictures are encoded with talfmt::Encode and the decoded rows compared with the source.
 * The procedure takes numbered commands: 0, 2 and 3 prepare an instance, 4 decodes, and 5 and 1
 * end the session. Structures travel as addresses in DWORDs, so the tests rely on 32-bit pointers.
 * An instance keeps the last picture for delta frames, which makes the order of calls matter.
 */
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include "recorder/talcodec/TalFormat.h"
#include "tests/support/TestSupport.h"
#include "tests/video_file/RecordingFixture.h"
#include "recordings/RecordingCodecs.h"

namespace {

// The calling convention has to match the export, or the stack is left unbalanced on 32-bit
// Windows.
typedef LONG(__stdcall* PFN_Count)();

// Reads the library's own count of calls. Without the export it returns -1 each time, so a
// comparison with an earlier count plus 1 cannot pass by accident.
LONG CallCount(HMODULE h) {
  PFN_Count f = reinterpret_cast<PFN_Count>(reinterpret_cast<void*>(GetProcAddress(h, "TalCodecCallCount")));
  return f ? f() : -1;
}

TEST(HandlerTable, SelectsProcedureByExactCode) {
  // The two answers are independent. "Tm20" has a procedure but is no recorder code, while "TAVC"
  // is a recorder code without a procedure. Letter case counts: "tm20" is accepted and "tM20" is
  // not.
  struct Case {
    const char* code;
    CodecProc proc;
    bool recorder;
  } cases[] = {
      {"TM20", CODEC_TM20, true},     {"Tm20", CODEC_TM20, false},    {"tm20", CODEC_TM20, false},
      {"TM40", CODEC_MPEG4, true},    {"tmp4", CODEC_MPEG4, false},   {"TMP4", CODEC_MPEG4, true},
      {"T264", CODEC_H264, true},     {"t264", CODEC_H264, false},    {"TALV", CODEC_GENERAL, true},
      {"talx", CODEC_GENERAL, false}, {"TALX", CODEC_GENERAL, true},  {"TAVC", CODEC_NONE, true},
      {"TJPG", CODEC_NONE, true},     {"TM4H", CODEC_NONE, true},     {"Mpg4", CODEC_NONE, false},
      {"IV50", CODEC_NONE, false},    {"tM20", CODEC_NONE, false},    {"DIB ", CODEC_NONE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.proc, CodecProcForHandler(MakeFourCC(c.code)));
    EXPECT_EQ(c.recorder, IsRecorderHandler(MakeFourCC(c.code)));
  }
}

TEST(PictureFormat, FieldPicturesDoubledAndExtraDataForRecorderCodes) {
  static BYTE extra[kCodecExtraSize];
  // The address of the extra data is expected in biXPelsPerMeter, a LONG, so it is narrowed here
  // in the same way for the comparison.
  const LONG extraField = LONG(reinterpret_cast<INT_PTR>(extra));
  // The ratios in the margin are width x 100 / height in whole numbers: 704 x 100 / 240 = 293.
  // Doubling is not a plain threshold, as 250, 266 and 300 are doubled while 293 and 133 keep
  // their height.
  struct Case {
    const char* code;
    int w, h;
    int outH;
    bool extraSet;
  } cases[] = {
      {"TM20", 704, 240, 240, true},  // ratio 293 keeps its height
      {"TM20", 720, 288, 576, true},  // ratio 250
      {"TMP4", 640, 240, 480, true},  // 266
      {"TALV", 352, 120, 120, true},  // 293
      {"TALV", 320, 120, 240, true},  // 266
      {"T264", 720, 270, 540, true},  // 266
      {"TM40", 768, 288, 576, true},  // 266
      {"TAVC", 720, 240, 480, true},  // 300
      {"TALX", 720, 288, 576, false},
      {"Mpg4", 720, 288, 576, false},
      {"TALV", 640, 480, 480, true},  // 133
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof(bi);
    bi.biWidth = c.w;
    bi.biHeight = c.h;
    // An arbitrary value that shows afterwards whether the field was replaced or left alone.
    bi.biXPelsPerMeter = 77;
    CorrectPictureFormat(&bi, MakeFourCC(c.code), extra);
    EXPECT_EQ(c.w, bi.biWidth);
    EXPECT_EQ(c.outH, bi.biHeight);
    // The size follows the corrected height: 720 x 288 becomes 720 x 576 x 3 = 1244160 bytes. All
    // widths here are multiples of 4, so row padding plays no part.
    EXPECT_EQ(DWORD(bi.biHeight * c.w * 3), bi.biSizeImage);
    // The extra data does not go with the doubling: "TALX" and "Mpg4" are doubled and still keep
    // 77.
    EXPECT_EQ(c.extraSet ? extraField : 77, bi.biXPelsPerMeter);
  }
}

TEST(FrameBlocks, FieldsCountedFromOne) {
  int data = 0;
  CodecFrameBlock in, out;
  MakeInputBlock(&in, 640, 480, 1234, &data);
  MakeOutputBlock(&out, 640, 480, &data);
  const DWORD addr = DWORD(reinterpret_cast<UINT_PTR>(&data));
  // Entry 0 stays 0 and the fields start at entry 1: width and height in 1 and 2, the byte count
  // in 5, the data address in 8. Entry 9 is 5 for input and 0 for output.
  const DWORD wantIn[10] = {0, 640, 480, 0, 0, 1234, 0, 0, addr, 5};
  const DWORD wantOut[10] = {0, 640, 480, 0, 0, 0, 0, 0, addr, 0};
  EXPECT_EQ(0, memcmp(in.f, wantIn, sizeof(wantIn)));
  EXPECT_EQ(0, memcmp(out.f, wantOut, sizeof(wantOut)));
  // The settings block carries its one float as bits.
  float f;
  // Copies the bits instead of converting the number. 0.2f is stored as 0x3E4CCCCD, which a
  // numeric cast would turn into about 1045 million.
  memcpy(&f, &CodecSettingsBlock()[21], sizeof(f));
  EXPECT_FLOAT_EQ(0.2f, f);
}

// Host folder layouts: TalCodec from "Install Codec", TM20 from the host folder,
// MPEG-4 a library without UserProcLib, H.264 missing.
class CodecLibraries : public ::testing::Test {
 protected:
  // TalCodec.dll also serves as TKTM20.dll. Under its own file name it loads as a separate module
  // with its own call counter, so the tests can tell which of the two a code was sent to.
  void SetUp() override {
    m_host = tstest::FreshDir("video_file_codecs");
    const std::string exe = tstest::ExeDir();
    CreateDirectoryA((m_host + "Install Codec").c_str(), nullptr);
    ASSERT_TRUE(vfix::CopyTo(exe + "TalCodec.dll", m_host + "Install Codec\\TalCodec.dll"));
    ASSERT_TRUE(vfix::CopyTo(exe + "TalCodec.dll", m_host + "TalCodec.dll"));  // shadowed by the subfolder
    ASSERT_TRUE(vfix::CopyTo(exe + "TalCodec.dll", m_host + "TKTM20.dll"));
    ASSERT_TRUE(vfix::CopyTo(exe + "TalScaler.dll", m_host + "TKAMP4.dll"));
  }
  std::string m_host;
};

TEST_F(CodecLibraries, LoadOrderFoldersAndRefusals) {
  CRecordingCodecs codecs;
  codecs.Load(m_host);
  char path[MAX_PATH] = {};
  ASSERT_TRUE(codecs.HasProc(CODEC_GENERAL));
  // Both copies of TalCodec.dll have the same content; only the path of the loaded module tells
  // which folder won.
  GetModuleFileNameA(codecs.Module(CODEC_GENERAL), path, MAX_PATH);
  EXPECT_NE(nullptr, strstr(path, "Install Codec\\TalCodec.dll")) << path;
  ASSERT_TRUE(codecs.HasProc(CODEC_TM20));
  EXPECT_FALSE(codecs.HasProc(CODEC_MPEG4));
  EXPECT_NE(nullptr, codecs.Module(CODEC_MPEG4));  // loaded, but no entry point
  EXPECT_FALSE(codecs.HasProc(CODEC_H264));

  HMODULE general = codecs.Module(CODEC_GENERAL), tm20 = codecs.Module(CODEC_TM20);
  // The counters are compared with these starting values, because loading or earlier calls may
  // already have moved them.
  const LONG g0 = CallCount(general), t0 = CallCount(tm20);
  // Codes without a procedure, or whose procedure is missing, never reach a library.
  for (const char* code : {"Mpg4", "IV50", "TAVC", "TJPG", "TM4H", "TMP4", "TM40", "T264"}) {
    SCOPED_TRACE(code);
    for (DWORD cmd : {0u, 2u, 3u, 4u, 5u, 1u}) EXPECT_EQ(0, codecs.Call(cmd, MakeFourCC(code), 0, 0, 0, 0));
  }
  EXPECT_EQ(g0, CallCount(general));
  EXPECT_EQ(t0, CallCount(tm20));
  // Reaching a procedure counts as 1 even when the procedure itself rejects the call.
  EXPECT_EQ(1, codecs.Call(4, MakeFourCC("talv"), 0, 0, 0, 0));
  EXPECT_EQ(1, codecs.Call(1, MakeFourCC("Tm20"), 0, 0, 0, 0));
  // One step on each counter shows that both calls were routed to their own library and neither
  // went to the other.
  EXPECT_EQ(g0 + 1, CallCount(general));
  EXPECT_EQ(t0 + 1, CallCount(tm20));

  // The module handles taken above are not used after this point, since Unload may have freed the
  // libraries behind them.
  codecs.Unload();
  EXPECT_FALSE(codecs.HasProc(CODEC_GENERAL));
  EXPECT_EQ(0, codecs.Call(0, MakeFourCC("TALV"), 0, 0, 0, 0));
}

TEST_F(CodecLibraries, MissingFolderRefusesEverything) {
  CRecordingCodecs codecs;
  // The folder does not exist, so no procedure is found. Each call then has to return 0 instead of
  // going through an empty pointer.
  codecs.Load(m_host + "nothing\\");
  for (const char* code : {"TALV", "TM20", "TMP4", "T264"}) EXPECT_EQ(0, codecs.Call(0, MakeFourCC(code), 0, 0, 0, 0));
}

// ---- TalCodec's command contract ----------------------------------------------------

class TalCodecProc : public ::testing::Test {
 protected:
  void SetUp() override {
    m_lib = LoadLibraryA((tstest::ExeDir() + "TalCodec.dll").c_str());
    ASSERT_NE(nullptr, m_lib);
    m_proc = reinterpret_cast<PFN_UserProcLib>(reinterpret_cast<void*>(GetProcAddress(m_lib, "UserProcLib")));
    ASSERT_NE(nullptr, m_proc) << "plain export name";
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the library may not have been
    // loaded.
    if (m_lib) FreeLibrary(m_lib);
  }
  // Opens instance 0 for a picture of w x h asked as w x outH.
  void Start(int w, int h, int outH) {
    // f0 describes the stored picture and f1 the one asked for. They differ in height alone, and
    // twice the height asks for line doubling.
    BITMAPINFOHEADER f0{sizeof(BITMAPINFOHEADER), w, h, 1, 24, MakeFourCC("TALV")};
    BITMAPINFOHEADER f1 = f0;
    f1.biHeight = outH;
    // The order is part of the contract: open the instance, hand over the settings, then the two
    // formats. A failed step returns from Start but does not by itself end the calling test.
    ASSERT_EQ(1, m_proc(0, 0, 0, 0, 0));
    ASSERT_EQ(1, m_proc(2, 0, 0, 0, DWORD(reinterpret_cast<UINT_PTR>(CodecSettingsBlock()))));
    ASSERT_EQ(1, m_proc(3, 0, DWORD(reinterpret_cast<UINT_PTR>(&f0)), DWORD(reinterpret_cast<UINT_PTR>(&f1)), 0));
  }
  int Decode(const std::vector<uint8_t>& sample, int w, int h, std::vector<BYTE>* out, int* pW, int* pH) {
    // Six bytes per pixel leave room for a 24-bit picture of double height. The buffer is cleared
    // on each call, so a delta frame comes out complete only if the codec kept the previous
    // picture itself.
    out->assign(size_t(w) * h * 6, 0);
    CodecFrameBlock in, ob;
    MakeInputBlock(&in, w, h, DWORD(sample.size()), sample.data());
    MakeOutputBlock(&ob, w, h, out->data());
    // The procedure writes the size of the decoded picture back into the output block; after a
    // refused frame the tests expect 0 x 0 there.
    int rc = m_proc(4, 0, DWORD(reinterpret_cast<UINT_PTR>(&in)), DWORD(reinterpret_cast<UINT_PTR>(&ob)), 0);
    *pW = int(ob.f[1]);
    *pH = int(ob.f[2]);
    return rc;
  }
  HMODULE m_lib = nullptr;
  PFN_UserProcLib m_proc = nullptr;
};

TEST_F(TalCodecProc, KeyAndDeltaFramesDecodeToBottomUpRgb) {
  const int w = 30, h = 10;  // 90-byte rows: DIB rows padded to 92
  Start(w, h, h);
  std::vector<BYTE> p0 = vfix::QuadPicture(w, h, 0), p1 = vfix::QuadPicture(w, h, 1);
  // Rows run from the bottom up, so the first row in memory is the bottom one. Byte 15 is the blue
  // value of its sixth pixel, a change that splits the otherwise unchanged row in the delta frame.
  p1[5 * 3] = 1;  // one odd pixel in the bottom row
  std::vector<BYTE> out;
  int ow, oh;
  // No previous picture is passed to the encoder, which makes this a key frame. The next one is
  // encoded against p0 and needs p0 to have been decoded first.
  ASSERT_EQ(1, Decode(talfmt::Encode(p0.data(), w, h, nullptr), w, h, &out, &ow, &oh));
  EXPECT_EQ(w, ow);
  EXPECT_EQ(h, oh);
  // Source rows are packed at 90 bytes and DIB rows padded to 92, so each side has its own stride
  // and the two padding bytes are left out.
  for (int y = 0; y < h; ++y) EXPECT_EQ(0, memcmp(&out[92 * y], &p0[90 * y], 90)) << y;
  ASSERT_EQ(1, Decode(talfmt::Encode(p1.data(), w, h, p0.data()), w, h, &out, &ow, &oh));
  for (int y = 0; y < h; ++y) EXPECT_EQ(0, memcmp(&out[92 * y], &p1[90 * y], 90)) << y;
  EXPECT_EQ(1, m_proc(5, 0, 0, 0, 0));
  EXPECT_EQ(1, m_proc(1, 0, 0, 0, 0));
}

TEST_F(TalCodecProc, FieldPicturesAreLineDoubled) {
  const int w = 8, h = 4;
  Start(w, h, 2 * h);
  std::vector<BYTE> p = vfix::QuadPicture(w, h, 2), out;
  int ow, oh;
  ASSERT_EQ(1, Decode(talfmt::Encode(p.data(), w, h, nullptr), w, 2 * h, &out, &ow, &oh));
  EXPECT_EQ(2 * h, oh);
  // Each source row appears twice: output rows 0 and 1 come from row 0, rows 2 and 3 from row 1.
  // Rows of 8 x 3 = 24 bytes need no padding.
  for (int y = 0; y < 2 * h; ++y) EXPECT_EQ(0, memcmp(&out[24 * y], &p[24 * (y / 2)], 24)) << y;
}

TEST_F(TalCodecProc, MalformedFramesAreRejected) {
  const int w = 16, h = 8;
  Start(w, h, h);
  std::vector<BYTE> p = vfix::QuadPicture(w, h, 0), out;
  std::vector<uint8_t> good = talfmt::Encode(p.data(), w, h, nullptr);
  std::vector<uint8_t> cut(good.begin(), good.end() - 4);
  std::vector<uint8_t> magic = good;
  magic[0] = 'X';
  std::vector<uint8_t> delta = talfmt::Encode(p.data(), w, h, p.data());  // delta without a key frame before
  std::vector<uint8_t> runOver = good;
  runOver[16] = 0x7F;  // a run of 128 pixels in a 16-pixel row
  int ow, oh;
  for (const auto* s : {&cut, &magic, &runOver}) {
    EXPECT_EQ(0, Decode(*s, w, h, &out, &ow, &oh));
    EXPECT_EQ(0, ow);
    EXPECT_EQ(0, oh);
  }
  // Opens the instance anew, so that there is no previous picture for the delta frame to build on.
  ASSERT_EQ(1, m_proc(0, 0, 0, 0, 0));
  EXPECT_EQ(0, Decode(delta, w, h, &out, &ow, &oh));
  // A bad instance number or a missing block does not reach the decoder.
  EXPECT_EQ(0, m_proc(4, 99, 0, 0, 0));
  EXPECT_EQ(0, m_proc(4, 0, 0, 0, 0));
}

// Whatever the frame declares and whatever the blocks say, the decoder stays inside the
// input it was given and the output buffer the block describes (both end at a page that
// faults on access).
TEST_F(TalCodecProc, DeclaredSizesNeverTakeItOutsideItsBuffers) {
  const int w = 64, h = 48;
  const std::vector<BYTE> pic = vfix::QuadPicture(w, h, 0);
  const std::vector<uint8_t> key = talfmt::Encode(pic.data(), w, h, nullptr);
  // Changes the declared size and payload in a copy of the key frame and leaves the coded pixels
  // as they are, so the header contradicts the data behind it.
  auto header = [&](uint16_t fw, uint16_t fh, uint32_t payload) {
    std::vector<uint8_t> f = key;
    talfmt::FrameHeader hd;
    memcpy(&hd, f.data(), sizeof(hd));
    hd.width = fw;
    hd.height = fh;
    hd.payload = payload;
    memcpy(f.data(), &hd, sizeof(hd));
    return f;
  };
  // The payload is everything behind the 16-byte header.
  const uint32_t payload = uint32_t(key.size() - 16);
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    size_t given;     // bytes of the frame handed over (the block's size field)
    int outW, outH;   // the output block's picture size: its buffer is outW x outH x 6
    int askH;         // height asked for by command 3
    int rc;
  } cases[] = {
      {"fits", key, key.size(), w, h, h, 1},
      {"fields doubled into the buffer", key, key.size(), w, h, 2 * h, 1},
      {"output block smaller than the picture", key, key.size(), 16, 12, h, 0},
      {"output block of no size", key, key.size(), 0, 0, h, 0},
      {"sample cut short", key, key.size() / 2, w, h, h, 0},
      {"payload beyond the sample", header(w, h, payload + 100), key.size(), w, h, h, 0},
      {"65535 x 65535 picture", header(65535, 65535, payload), key.size(), w, h, h, 0},
      {"picture wider than its rows", header(w * 2, h, payload), key.size(), 2 * w, h, h, 0},
      {"no header", std::vector<uint8_t>(key.begin(), key.begin() + 10), 10, w, h, h, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(w, h, c.askH);
    // The buffer holds exactly the bytes declared in the block, so reading one byte further faults
    // instead of passing unnoticed.
    vfix::GuardedBuffer in(c.given);
    memcpy(in.Data(), c.frame.data(), c.given);
    // For 64 x 48 this gives 18432 bytes, exactly the 64 x 96 x 3 of the doubled picture. For 16 x
    // 12 it is 1152, far below the 9216 the picture needs.
    vfix::GuardedBuffer out(size_t(c.outW) * c.outH * 6);
    CodecFrameBlock ib, ob;
    MakeInputBlock(&ib, w, h, DWORD(c.given), in.Data());
    MakeOutputBlock(&ob, c.outW, c.outH, out.Data());
    EXPECT_EQ(c.rc, m_proc(4, 0, DWORD(reinterpret_cast<UINT_PTR>(&ib)), DWORD(reinterpret_cast<UINT_PTR>(&ob)), 0));
    // A refused frame has to report size 0, so a caller does not take the buffer for a picture.
    EXPECT_EQ(c.rc ? w : 0, int(ob.f[1]));
    EXPECT_EQ(c.rc ? (c.askH == 2 * h ? 2 * h : h) : 0, int(ob.f[2]));
  }
  // A delta frame after a key frame of another size has nothing to apply to.
  Start(w, h, h);
  const std::vector<BYTE> small = vfix::QuadPicture(8, 6, 0);
  const std::vector<uint8_t> smallKey = talfmt::Encode(small.data(), 8, 6, nullptr);
  const std::vector<uint8_t> delta = talfmt::Encode(pic.data(), w, h, pic.data());
  std::vector<BYTE> buf;
  int ow, oh;
  // The frame's own header decides the decoded size: 8 is reported although the session and the
  // block say 64. This picture then becomes the previous one for the delta frame.
  ASSERT_EQ(1, Decode(smallKey, w, h, &buf, &ow, &oh));
  EXPECT_EQ(8, ow);
  Decode(delta, w, h, &buf, &ow, &oh);
  EXPECT_EQ(0, ow);
}

// ---- TalCodec as an installed decompressor --------------------------------------------

TEST(TalCodecDriver, DecompressesItsCodesAndRefusesOthers) {
  // ICOpen finds a driver by its registered code, so the registration has to come first.
  ASSERT_TRUE(vfix::RegisterTalCodec(tstest::ExeDir(), "TALV"));
  HIC hic = ICOpen(ICTYPE_VIDEO, MakeFourCC("TALV"), ICMODE_DECOMPRESS);
  ASSERT_NE(nullptr, hic);
  const int w = 20, h = 6;
  BITMAPINFOHEADER in{sizeof(BITMAPINFOHEADER), w, h, 1, 24, MakeFourCC("TALV")};
  BITMAPINFOHEADER other = in;
  other.biCompression = MakeFourCC("IV50");
  // With no output format given, the query is about the input alone.
  EXPECT_EQ(ICERR_OK, ICDecompressQuery(hic, &in, nullptr));
  EXPECT_NE(ICERR_OK, ICDecompressQuery(hic, &other, nullptr));
  BITMAPINFOHEADER out{};
  ASSERT_EQ(ICERR_OK, ICDecompressGetFormat(hic, &in, &out));
  EXPECT_EQ(BI_RGB, out.biCompression);
  EXPECT_EQ(24, out.biBitCount);
  EXPECT_EQ(h, out.biHeight);
  ASSERT_EQ(ICERR_OK, ICDecompressBegin(hic, &in, &out));
  std::vector<BYTE> p = vfix::QuadPicture(w, h, 3);
  std::vector<uint8_t> s = talfmt::Encode(p.data(), w, h, nullptr);
  // The driver learns the length of the compressed sample from biSizeImage of the input format.
  in.biSizeImage = DWORD(s.size());
  // Rows of 20 x 3 = 60 bytes need no padding. The fill value makes rows that were not written
  // show up in the comparison.
  std::vector<BYTE> dib(60 * h, 0xEE);
  ASSERT_EQ(ICERR_OK, ICDecompress(hic, 0, &in, s.data(), &out, dib.data()));
  for (int y = 0; y < h; ++y) EXPECT_EQ(0, memcmp(&dib[60 * y], &p[60 * y], 60)) << y;
  // Damages the first byte of the frame header; the refusal has to come through the driver
  // interface too.
  s[0] = 'Q';
  EXPECT_NE(ICERR_OK, ICDecompress(hic, 0, &in, s.data(), &out, dib.data()));
  ICDecompressEnd(hic);
  ICClose(hic);
}

TEST(TalCodecDriver, OutputFormatsThatDoNotFitAreRefused) {
  // The driver procedure is called directly, so the formats and guarded buffers reach it without
  // the system's compression manager in between.
  HMODULE lib = LoadLibraryA((tstest::ExeDir() + "TalCodec.dll").c_str());
  ASSERT_NE(nullptr, lib);
  typedef LRESULT(WINAPI * PFN)(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM);
  PFN driver = reinterpret_cast<PFN>(reinterpret_cast<void*>(GetProcAddress(lib, "DriverProc")));
  ASSERT_NE(nullptr, driver);
  const int w = 40, h = 30;
  const std::vector<BYTE> pic = vfix::QuadPicture(w, h, 1);
  const std::vector<uint8_t> s = talfmt::Encode(pic.data(), w, h, nullptr);
  const int stride = 120;
  // The buffer matches what the output format describes. The 32-bit case has room for all its
  // rows, so it is refused for its format and not for lack of space.
  struct Case {
    const char* what;
    LONG outW, outH;
    WORD bits;
    DWORD sizeImage;  // 0: the rows
    size_t buffer;    // bytes the output really has
    LRESULT rc;
  } cases[] = {
      {"fits", w, h, 24, 0, size_t(stride) * h, ICERR_OK},
      {"top-down rows", w, -h, 24, 0, size_t(stride) * h, ICERR_BADFORMAT},
      {"32 bits", w, h, 32, 0, size_t(w) * 4 * h, ICERR_BADFORMAT},
      {"image size smaller than the rows", w, h, 24, DWORD(stride * h / 2), size_t(stride) * h / 2, ICERR_ERROR},
      {"a smaller picture", w / 2, h / 2, 24, 0, size_t(60) * h / 2, ICERR_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ICOPEN open{sizeof(ICOPEN), ICTYPE_VIDEO, MakeFourCC("TALV")};
    // DRV_OPEN returns the instance id that the later messages carry; 0 would mean that the driver
    // did not open.
    const DWORD_PTR id = driver(0, nullptr, DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open));
    ASSERT_NE(0u, id);
    BITMAPINFOHEADER in{sizeof(BITMAPINFOHEADER), w, h, 1, 24, MakeFourCC("TALV")};
    in.biSizeImage = DWORD(s.size());
    BITMAPINFOHEADER out{sizeof(BITMAPINFOHEADER), c.outW, c.outH, 1, c.bits, BI_RGB, c.sizeImage};
    vfix::GuardedBuffer src(s.size()), dst(c.buffer);
    memcpy(src.Data(), s.data(), s.size());
    ICDECOMPRESS ic{};
    ic.lpbiInput = &in;
    ic.lpInput = src.Data();
    ic.lpbiOutput = &out;
    ic.lpOutput = dst.Data();
    // No ICM_DECOMPRESS_BEGIN is sent before, so the driver has to judge the output format when it
    // is asked to decompress.
    EXPECT_EQ(c.rc, driver(id, nullptr, ICM_DECOMPRESS, reinterpret_cast<LPARAM>(&ic), sizeof(ic)));
    // Each case closes its instance, so none is left open when the library is freed.
    driver(id, nullptr, DRV_CLOSE, 0, 0);
  }
  FreeLibrary(lib);
}

}  // namespace
