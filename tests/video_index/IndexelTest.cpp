// The index loader library: its entry points as the product calls them, reading
// and writing the index files of an installation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/indexel/IndexFormat.h"
#include "tests/support/TestSupport.h"
#include "recordings/RecordingIndex.h"
#include "recordings/RecordingLookup.h"
#include "recordings/VideoTime.h"

namespace {

// Calls the index loader library through entry points looked up by name and checks what it makes
// of index text. A test writes lines under its own root folder, loads them by camera and time
// line, and compares the fetched arrays. Root and log mode are held in the library and decide
// which file is read, so SetUp passes both before a test begins. The last test sets no root and
// checks where the library looks by itself.
typedef int(__stdcall* PFN_SeLogModeT)(int);
typedef BYTE(__stdcall* PFN_LoadDBT)(int, int);
// The casts below check nothing, so this order must match the library's: label, state, begin, end,
// value, path, then camera and time line. Vectors cross the DLL boundary, so both sides must be
// built with the same runtime library.
typedef BYTE(__stdcall* PFN_SetDBArrayT)(std::vector<std::string>*, std::vector<BYTE>*, std::vector<std::string>*,
                                         std::vector<std::string>*, std::vector<DWORD>*, std::vector<std::string>*,
                                         int, int);
typedef void(__stdcall* PFN_SetRootT)(const char*);

std::string Key(int h, int mi, int s, int ms = 0) { return RecordingKey(vtime::Make(2026, 12, 22, h, mi, s, ms)); }

std::string Line(int state, const std::string& b, const std::string& e, const std::string& path,
                 const std::string& label = "L", DWORD value = 0) {
  indexel::IndexLine l;
  l.state = static_cast<BYTE>(state);
  l.begin = b;
  l.end = e;
  l.value = value;
  l.label = label;
  l.path = path;
  return indexel::FormatIndexLine(l) + "\r\n";
}

struct IndexelFixture : ::testing::Test {
  HMODULE hDll = nullptr;
  PFN_SeLogModeT pfnSeLogMode = nullptr;
  PFN_LoadDBT pfnLoadDB = nullptr;
  PFN_LoadDBNoReLoad pfnLoad = nullptr;
  PFN_GetDBArray pfnGet = nullptr;
  PFN_SetDBArrayT pfnSet = nullptr;
  PFN_SetRootT pfnSetRoot = nullptr;
  std::string root;

  void SetUp() override {
    hDll = LoadLibraryA((tstest::ExeDir() + "Indexel.dll").c_str());
    ASSERT_NE(hDll, nullptr);
    pfnSeLogMode = reinterpret_cast<PFN_SeLogModeT>(GetProcAddress(hDll, "SeLogMode"));
    pfnLoadDB = reinterpret_cast<PFN_LoadDBT>(GetProcAddress(hDll, "LoadDB"));
    pfnLoad = reinterpret_cast<PFN_LoadDBNoReLoad>(GetProcAddress(hDll, "LoadDBNoReLoad"));
    pfnGet = reinterpret_cast<PFN_GetDBArray>(GetProcAddress(hDll, "GetDBArray"));
    pfnSet = reinterpret_cast<PFN_SetDBArrayT>(GetProcAddress(hDll, "SetDBArray"));
    pfnSetRoot = reinterpret_cast<PFN_SetRootT>(GetProcAddress(hDll, "IndexelSetRoot"));
    ASSERT_TRUE(pfnSeLogMode && pfnLoadDB && pfnLoad && pfnGet && pfnSet && pfnSetRoot);
    // A folder named after the test, so no test reads index files left by another.
    root = tstest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    pfnSetRoot(root.c_str());
    pfnSeLogMode(1);
  }
  // Runs even when an ASSERT ended SetUp early, so the handle and the pointer may still be null.
  void TearDown() override {
    if (hDll) {
      if (pfnSetRoot) pfnSetRoot(nullptr);
      FreeLibrary(hDll);
    }
  }
  void Write(int mode, int cam, int tl, const std::string& text) {
    // A failing ASSERT leaves only this helper; the test itself goes on, without its index file.
    ASSERT_TRUE(tstest::WriteTextFile(root + indexel::IndexFileName(mode, cam, tl), text));
  }
};

TEST_F(IndexelFixture, LoadsIndexFileIntoTheSixArrays) {
  Write(1, 2, 0,
        "# camera 3\r\n" + Line(1, Key(10, 5, 2), Key(10, 10, 0), "D:\\Rec\\Cam03\\B.avi", "B", 7) +
            Line(1, Key(10, 0, 0), Key(10, 5, 0), "D:\\Rec\\Cam03\\A.avi", "A", 5) +  // out of order
            "1|2026122210|x|0|broken|D:\\bad.avi\r\n" +                                 // short begin key
            "too few fields\r\n" + "1|" + Key(9, 0, 0) + "|" + Key(9, 1, 0) + "|0|" + std::string(5000, 'x') +
            "|D:\\long.avi\r\n" +  // a label longer than any line buffer: one entry, not two
            Line(2, Key(10, 10, 5), "", "D:\\Rec\\Cam03\\C|D.avi", "C"));
  // Of the lines above, four are usable entries; the comment, the short key and the line with too
  // few fields must be dropped without spoiling the rest.
  ASSERT_EQ(pfnLoad(2, 0, 1), 1);
  RecordingIndex x;
  x.aPath.push_back("stale");
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 2, 0, &x));
  ASSERT_EQ(x.FileCount(), 4);
  // Sorted by begin key: 09:00, 10:00, 10:05, 10:10. The bar in the last path survives because the
  // path is the last field and takes the rest of the line.
  EXPECT_EQ(x.aPath, (std::vector<std::string>{"D:\\long.avi", "D:\\Rec\\Cam03\\A.avi", "D:\\Rec\\Cam03\\B.avi",
                                               "D:\\Rec\\Cam03\\C|D.avi"}));
  EXPECT_EQ(x.aLabel[0].size(), 5000u);
  EXPECT_EQ(x.aLabel[1], "A");
  EXPECT_EQ(x.aBegin[1], Key(10, 0, 0));
  EXPECT_EQ(x.aEnd[2], Key(10, 10, 0));
  EXPECT_EQ(x.aEnd[3], Key(10, 10, 5));  // no end yet: an open entry
  EXPECT_EQ(x.aState, (std::vector<BYTE>{1, 1, 1, 2}));
  EXPECT_EQ(x.aValue, (std::vector<DWORD>{0, 5, 7, 0}));
  EXPECT_EQ(x.bReload, 1);  // the mark belongs to the caller
}

TEST_F(IndexelFixture, MissingFilesOutOfRangeAndLogMode) {
  RecordingIndex x;
  EXPECT_EQ(pfnLoad(5, 3, 1), 1);  // nothing recorded: an empty, ready index
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 5, 3, &x));
  EXPECT_EQ(x.FileCount(), 0);
  EXPECT_EQ(pfnLoad(64, 0, 1), 0);
  EXPECT_EQ(pfnLoad(0, 100, 1), 0);
  EXPECT_EQ(pfnLoad(-1, 0, 1), 0);
  EXPECT_FALSE(FetchRecordingIndex(pfnLoad, pfnGet, 64, 0, &x));

  Write(1, 0, 0, Line(1, Key(9, 0, 0), Key(9, 5, 0), "D:\\Rec\\live.avi"));
  // The same camera and time line in the file of mode 2; only the mode passed to SeLogMode decides
  // which is read.
  Write(2, 0, 0, Line(1, Key(8, 0, 0), Key(8, 5, 0), "E:\\Copy\\backup.avi"));
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 0, 0, &x));
  EXPECT_EQ(x.aPath, std::vector<std::string>{"D:\\Rec\\live.avi"});
  pfnSeLogMode(2);
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 0, 0, &x));
  EXPECT_EQ(x.aPath, std::vector<std::string>{"E:\\Copy\\backup.avi"});
}

TEST_F(IndexelFixture, ChangedFileIsReadAgain) {
  Write(1, 1, 1, Line(1, Key(9, 0, 0), Key(9, 0, 0), "A.avi"));
  RecordingIndex x;
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 1, 1, &x));
  EXPECT_EQ(x.aEnd[0], Key(9, 0, 0));
  // The recorder closes A and starts B.
  Write(1, 1, 1, Line(1, Key(9, 0, 0), Key(9, 10, 0), "A.avi") + Line(1, Key(9, 10, 1), Key(9, 10, 1), "B.avi"));
  // Must notice the new text though this camera and time line are already loaded.
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 1, 1, &x));
  ASSERT_EQ(x.FileCount(), 2);
  EXPECT_EQ(x.aEnd[0], Key(9, 10, 0));
  // With 0 as the last argument the call succeeds for an index already read and fails for one that
  // was not.
  EXPECT_EQ(pfnLoad(1, 1, 0), 1);  // cached
  EXPECT_EQ(pfnLoad(1, 2, 0), 0);  // never read
}

TEST_F(IndexelFixture, SetDBArrayWritesAnIndexFile) {
  // The bar separates fields, so it can't be kept in a label and comes back as an underscore.
  std::vector<std::string> label{"one", "t|wo"}, begin{Key(11, 0, 0), Key(11, 10, 0)},
      end{Key(11, 9, 0), Key(11, 10, 0)}, path{"D:\\R\\1.avi", "D:\\R\\2.avi"};
  std::vector<BYTE> state{1, 3};
  std::vector<DWORD> value{10, 20};
  ASSERT_EQ(pfnSet(&label, &state, &begin, &end, &value, &path, 4, 2), 1);
  EXPECT_TRUE(tstest::FileExists(root + "Index\\Cam04_T02.idx"));
  RecordingIndex x;
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 4, 2, &x));
  EXPECT_EQ(x.aPath, path);
  EXPECT_EQ(x.aLabel, (std::vector<std::string>{"one", "t_wo"}));
  EXPECT_EQ(x.aState, state);
  EXPECT_EQ(x.aValue, value);
  EXPECT_EQ(x.aEnd, end);
  EXPECT_EQ(pfnLoadDB(4, 2), 1);
  EXPECT_EQ(pfnSet(&label, &state, &begin, &end, &value, &path, 99, 0), 0);
}

TEST_F(IndexelFixture, LookupOnALoadedIndexFindsRealFiles) {
  const std::string a = root + "Rec\\A.avi", b = root + "Rec\\B.avi";
  ASSERT_TRUE(tstest::WriteTextFile(a, "x"));
  ASSERT_TRUE(tstest::WriteTextFile(b, "x"));
  Write(1, 0, 0,
        Line(1, Key(10, 0, 0), Key(10, 5, 0), a) + Line(1, Key(10, 6, 0), Key(10, 7, 0), root + "Rec\\gone.avi") +
            Line(1, Key(10, 8, 0), Key(10, 9, 0), b));
  RecordingIndex x;
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 0, 0, &x));
  RecordingLookup lookup;
  // No probe is set, so the lookup checks the real disk, where gone.avi was not created.
  RecordingPathContext ctx;
  lookup.SetPathContext(ctx);
  lookup.SetIndex(&x);
  SYSTEMTIME t = vtime::Make(2026, 12, 22, 10, 5, 1);
  // 10:05:01 is one second past the end of A, so t is moved back to 10:05:00 and A becomes the
  // current file for the next call.
  EXPECT_EQ(lookup.FindFileNear(t, 3), a);
  EXPECT_EQ(RecordingKey(t), Key(10, 5, 0));
  EXPECT_EQ(lookup.FindFollowingFile(t), b);  // the missing file is passed over
  EXPECT_EQ(RecordingKey(t), Key(10, 8, 0));
  EXPECT_EQ(lookup.FileIndex(), 2);
}

TEST(IndexelDefaultRoot, ReadsIndexBesideTheLibrary) {
  // A copy of the library in an installation folder reads that folder's index.
  const std::string inst = tstest::FreshDir("indexel_default_root");
  ASSERT_TRUE(CopyFileA((tstest::ExeDir() + "Indexel.dll").c_str(), (inst + "Indexel.dll").c_str(), FALSE));
  ASSERT_TRUE(tstest::WriteTextFile(inst + "Index\\Cam00_T00.idx", Line(1, Key(9, 0, 0), Key(9, 1, 0), "X.avi")));
  // Loaded by full path, the copy is a module of its own with its own state; no root is set on it.
  HMODULE h = LoadLibraryA((inst + "Indexel.dll").c_str());
  ASSERT_NE(h, nullptr);
  auto pfnLoad = reinterpret_cast<PFN_LoadDBNoReLoad>(GetProcAddress(h, "LoadDBNoReLoad"));
  auto pfnGet = reinterpret_cast<PFN_GetDBArray>(GetProcAddress(h, "GetDBArray"));
  RecordingIndex x;
  EXPECT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 0, 0, &x));
  EXPECT_EQ(x.aPath, std::vector<std::string>{"X.avi"});
  FreeLibrary(h);
}

}  // namespace
