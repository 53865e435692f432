// Recording index lookups, path resolution and span refresh.
#include <gtest/gtest.h>

#include "FakeSources.h"
#include "tests/support/TestSupport.h"
#include "recordings/RecordingLookup.h"
#include "recordings/VideoTime.h"

namespace {

// Runs the lookups over small hand-made indexes and checks three results: the returned path, the
// time written back into t, and the current file index from which the forward and backward lookups
// start. The fixture connects the index, a fake probe and fake frame times to one lookup, so a
// test decides which files exist and what they contain. An entry whose end equals its begin counts
// as open and gets its span from the file. Path resolution and span refresh are plain functions
// and are called directly at the end.
SYSTEMTIME At(int h, int mi, int s, int ms = 0, int day = 22) {
  return vtime::Make(2026, 12, day, h, mi, s, ms);
}
std::string Key(int h, int mi, int s, int ms = 0, int day = 22) { return RecordingKey(At(h, mi, s, ms, day)); }

// Adds one element to all six arrays, because an entry is spread over them at one position. The
// label is numbered by the entries already there, so the first is L0.
void Add(RecordingIndex& x, const std::string& begin, const std::string& end, const std::string& path,
         BYTE state = 1) {
  x.aLabel.push_back("L" + std::to_string(x.aPath.size()));
  x.aState.push_back(state);
  x.aBegin.push_back(begin);
  x.aEnd.push_back(end);
  x.aValue.push_back(0);
  x.aPath.push_back(path);
}

// Live mode with every file of the index present.
struct LookupFixture : ::testing::Test {
  // The lookup gets pointers to these three, so they are declared before it and destroyed after
  // it.
  RecordingIndex index;
  FakeProbe probe;
  FakeFrameTimes frames;
  RecordingLookup lookup;
  int findButtonRefreshes = 0;

  void SetUp() override {
    RecordingPathContext ctx;
    ctx.wDBMode = 1;
    ctx.pProbe = &probe;
    ctx.strAppPath = "C:\\Host\\";
    lookup.SetPathContext(ctx);
    lookup.SetIndex(&index);
    lookup.SetSpanSource(&frames);
    lookup.SetFindButtonsProc([](void* p) { ++*static_cast<int*>(p); }, &findButtonRefreshes);
  }
  void AddFile(const std::string& begin, const std::string& end, const std::string& path, BYTE state = 1,
               bool exists = true) {
    Add(index, begin, end, path, state);
    if (exists) probe.files.insert(path);
  }
  void TwoFiles() {
    AddFile(Key(10, 0, 0), Key(10, 5, 0), "D:\\Rec\\A.avi");
    AddFile(Key(10, 5, 2), Key(10, 10, 0), "D:\\Rec\\B.avi");
  }
};

TEST(RecordingKey, FormatsAndReadsBack) {
  const SYSTEMTIME t = vtime::Make(2008, 11, 2, 12, 5, 9, 250);
  EXPECT_EQ(RecordingKey(t), "20081102120509250");
  EXPECT_EQ(vtime::Compare(RecordingKeyTime("20081102120509250"), t), 0);
  // Only the part down to the second counts, so 250 and 999 ms of one second are equal, while
  // 09.999 comes before 10.000.
  EXPECT_EQ(CompareKeyToSecond("20081102120509250", "20081102120509999"), 0);
  EXPECT_LT(CompareKeyToSecond("20081102120509999", "20081102120510000"), 0);
  // A truncated key reads the groups that are there.
  const SYSTEMTIME s = RecordingKeyTime("2008110212");
  EXPECT_EQ(s.wHour, 12);
  EXPECT_EQ(s.wMinute, 0);
}

struct NearCase {
  const char* name;
  SYSTEMTIME t;
  int tolerance;
  const char* path;  // empty: the lookup fails
  SYSTEMTIME tOut;
  int fileIndex;
};

TEST_F(LookupFixture, FindFileNearChoosesByTolerance) {
  TwoFiles();
  // In the gap the nearer edge wins: 10:05:01.500 is 1.5 s after A and 0.5 s before B, so B is
  // taken and t moves to its begin. A time inside a file stays as it is, and a failed lookup
  // leaves t alone. On failure the index is that of the last file beginning at or before t, so -1
  // before the first file and 1 after the last.
  const NearCase cases[] = {
      {"tie goes to the first file", At(10, 5, 1), 3, "D:\\Rec\\A.avi", At(10, 5, 0), 0},
      {"nearer to the second begin", At(10, 5, 1, 500), 3, "D:\\Rec\\B.avi", At(10, 5, 2), 1},
      {"inside the first file", At(10, 2, 0, 250), 3, "D:\\Rec\\A.avi", At(10, 2, 0, 250), 0},
      {"just before the first file", At(9, 59, 58), 3, "D:\\Rec\\A.avi", At(10, 0, 0), 0},
      {"too far before the first file", At(9, 59, 56), 3, "", At(9, 59, 56), -1},
      {"after the last file within tolerance", At(10, 10, 2), 3, "D:\\Rec\\B.avi", At(10, 10, 0), 1},
      {"after the last file beyond tolerance", At(10, 10, 4), 3, "", At(10, 10, 4), 1},
      {"exactly at a begin", At(10, 5, 2), 0, "D:\\Rec\\B.avi", At(10, 5, 2), 1},
  };
  for (const NearCase& c : cases) {
    SCOPED_TRACE(c.name);
    SYSTEMTIME t = c.t;
    EXPECT_EQ(lookup.FindFileNear(t, c.tolerance), c.path);
    EXPECT_EQ(RecordingKey(t), RecordingKey(c.tOut));
    EXPECT_EQ(lookup.FileIndex(), c.fileIndex);
    EXPECT_EQ(lookup.FileCount(), 2);
  }
  EXPECT_EQ(findButtonRefreshes, 8);
}

TEST_F(LookupFixture, FindFileNearInWideGapFailsOutsideTolerance) {
  AddFile(Key(10, 0, 0), Key(10, 5, 0), "A");
  AddFile(Key(10, 20, 0), Key(10, 30, 0), "B");
  SYSTEMTIME t = At(10, 10, 0);
  EXPECT_EQ(lookup.FindFileNear(t, 3), "");
  t = At(10, 19, 58);
  EXPECT_EQ(lookup.FindFileNear(t, 3), "B");
  EXPECT_EQ(RecordingKey(t), Key(10, 20, 0));
}

TEST_F(LookupFixture, FindFileNearComparesDaysBeforeTimes) {
  // Across midnight the day numbers decide: the next day's begin wins.
  AddFile(Key(23, 50, 0), Key(23, 59, 59), "A");
  AddFile(Key(0, 0, 3, 0, 23), Key(0, 10, 0, 0, 23), "B");
  // Both edges are two seconds away, 23:59:59 and 00:00:03. By distance alone this would be a tie,
  // which goes to the first file; the day number gives it to B.
  SYSTEMTIME t = At(0, 0, 1, 0, 23);
  EXPECT_EQ(lookup.FindFileNear(t, 3), "B");
  EXPECT_EQ(RecordingKey(t), Key(0, 0, 3, 0, 23));
}

TEST_F(LookupFixture, EmptyIndexFailsEveryLookup) {
  SYSTEMTIME t = At(10, 0, 0);
  EXPECT_EQ(lookup.FindFileNear(t, 3), "");
  EXPECT_EQ(lookup.FindFileCovering(t), "");
  EXPECT_EQ(lookup.FindFileAtOrAfter(t), "");
  EXPECT_EQ(lookup.FindFollowingFile(t), "");
  EXPECT_EQ(lookup.FindFileBefore(t), "");
  EXPECT_EQ(lookup.FileIndex(), -1);
  EXPECT_EQ(lookup.FileCount(), 0);
  RecordingLookup none;  // no index at all
  EXPECT_EQ(none.FindFileNear(t, 3), "");
  EXPECT_EQ(none.FindFileCovering(t), "");
}

TEST_F(LookupFixture, FindFileCoveringComparesToTheSecond) {
  TwoFiles();
  // Milliseconds don't count: A ends at 10:05:00.000 and still covers 10:05:00.900. No tolerance
  // applies, so the gap fails, yet the index moves to the last file begun by then.
  const struct {
    SYSTEMTIME t;
    const char* path;
    int fileIndex;
  } cases[] = {
      {At(10, 5, 0, 900), "D:\\Rec\\A.avi", 0},
      {At(10, 5, 1), "", 0},
      {At(10, 5, 2), "D:\\Rec\\B.avi", 1},
      {At(10, 10, 0, 999), "D:\\Rec\\B.avi", 1},
      {At(10, 10, 1), "", 1},
      {At(9, 0, 0), "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(RecordingKey(c.t));
    EXPECT_EQ(lookup.FindFileCovering(c.t), c.path);
    EXPECT_EQ(lookup.FileIndex(), c.fileIndex);
  }
}

TEST_F(LookupFixture, FindFileCoveringStopsAtLabelCount) {
  TwoFiles();
  // B has a path and covers 10:06:00, but without a label the search stops before it. FileCount
  // doesn't follow the label count.
  index.aLabel.resize(1);
  EXPECT_EQ(lookup.FindFileCovering(At(10, 6, 0)), "");
  EXPECT_EQ(lookup.FileIndex(), 0);
  EXPECT_EQ(lookup.FileCount(), 2);
}

TEST_F(LookupFixture, OpenEntryWithOneFrameSpansOneSecond) {
  TwoFiles();
  AddFile(Key(10, 10, 5), Key(10, 10, 5), "D:\\Rec\\C.avi");
  // A single frame gives no length, so a second is added: the span runs from 10:10:05.120 to
  // 10:10:06.120. The time 10:10:06.100 below is therefore inside and stays.
  frames.frames["D:\\Rec\\C.avi"] = {At(10, 10, 5, 120)};
  EXPECT_EQ(lookup.FindFileCovering(At(10, 10, 6)), "D:\\Rec\\C.avi");
  EXPECT_EQ(index.aEnd[2], Key(10, 10, 5));  // the index keeps its own keys
  EXPECT_EQ(index.aState[2], 1);
  SYSTEMTIME t = At(10, 10, 6, 100);
  EXPECT_EQ(lookup.FindFileNear(t, 3), "D:\\Rec\\C.avi");
  EXPECT_EQ(RecordingKey(t), Key(10, 10, 6, 100));
  t = At(10, 10, 8);  // past the refreshed end, within tolerance
  EXPECT_EQ(lookup.FindFileNear(t, 3), "D:\\Rec\\C.avi");
  EXPECT_EQ(RecordingKey(t), Key(10, 10, 6, 120));
}

TEST_F(LookupFixture, MissingOpenEntryIsMarkedAndSkippedLater) {
  TwoFiles();
  AddFile(Key(10, 10, 5), Key(10, 10, 5), "D:\\Rec\\C.avi", 1, /*exists=*/false);
  EXPECT_EQ(lookup.FindFileCovering(At(10, 10, 5)), "");
  EXPECT_EQ(index.aState[2], 2);
  // The file appears, but the mark stands until the index is reloaded.
  probe.files.insert("D:\\Rec\\C.avi");
  // These frames would cover 10:10:06, so the failures below can come only from the mark.
  frames.frames["D:\\Rec\\C.avi"] = {At(10, 10, 5), At(10, 10, 9)};
  SYSTEMTIME t = At(10, 10, 6);
  EXPECT_EQ(lookup.FindFileNear(t, 3), "");
  EXPECT_EQ(lookup.FindFileCovering(At(10, 10, 6)), "");
  EXPECT_EQ(index.aState[2], 2);
}

TEST_F(LookupFixture, OpenEntryWithoutFramesIsMarkedEmpty) {
  TwoFiles();
  AddFile(Key(10, 10, 5), Key(10, 10, 5), "D:\\Rec\\C.avi");
  // The probe finds the file, but Open gives 0 frames, so the mark is 0 and not the 2 of a missing
  // file.
  frames.frames["D:\\Rec\\C.avi"] = {};
  SYSTEMTIME t = At(10, 10, 5);
  EXPECT_EQ(lookup.FindFileNear(t, 3), "");
  EXPECT_EQ(index.aState[2], 0);
  EXPECT_EQ(lookup.FindFileCovering(t), "");
}

TEST_F(LookupFixture, OpenEntryNextInGapIsCheckedBeforeUse) {
  AddFile(Key(10, 0, 0), Key(10, 5, 0), "A");
  AddFile(Key(10, 5, 2), Key(10, 5, 2), "B", 1, /*exists=*/false);
  // B is nearer, 0.5 s against 1.5 s, but missing. The lookup then fails and doesn't fall back to
  // A, though A is within the tolerance.
  SYSTEMTIME t = At(10, 5, 1, 500);
  EXPECT_EQ(lookup.FindFileNear(t, 3), "");
  EXPECT_EQ(index.aState[1], 2);
  EXPECT_EQ(lookup.FileIndex(), 0);
}

TEST_F(LookupFixture, ForwardLookupsSkipMissingAndEmptyFiles) {
  AddFile(Key(10, 0, 0), Key(10, 5, 0), "A");
  AddFile(Key(10, 6, 0), Key(10, 7, 0), "B", 1, /*exists=*/false);
  AddFile(Key(10, 8, 0), Key(10, 9, 0), "C", 0);
  AddFile(Key(10, 10, 0), Key(10, 11, 0), "D");
  lookup.SetFileIndex(0);
  // t is exactly the end of A, which counts as past it, so the search moves on: B is missing, C
  // has state 0, D is taken.
  SYSTEMTIME t = At(10, 5, 0);
  EXPECT_EQ(lookup.FindFileAtOrAfter(t), "D");
  EXPECT_EQ(RecordingKey(t), Key(10, 10, 0));
  EXPECT_EQ(lookup.FileIndex(), 3);
  EXPECT_EQ(index.aState[1], 1);  // missing files are passed over, not marked

  // Inside the current file: t stays.
  lookup.SetFileIndex(0);
  t = At(10, 2, 0);
  EXPECT_EQ(lookup.FindFileAtOrAfter(t), "A");
  EXPECT_EQ(RecordingKey(t), Key(10, 2, 0));
  // Leaves the current file even though t still lies inside it, unlike the call before.
  EXPECT_EQ(lookup.FindFollowingFile(t), "D");
  EXPECT_EQ(RecordingKey(t), Key(10, 10, 0));

  // Nothing after the last file: index unchanged.
  t = At(10, 11, 0);
  EXPECT_EQ(lookup.FindFollowingFile(t), "");
  EXPECT_EQ(lookup.FindFileAtOrAfter(t), "");
  EXPECT_EQ(lookup.FileIndex(), 3);
}

TEST_F(LookupFixture, ForwardLookupWritesRefreshedEndOfOpenEntry) {
  AddFile(Key(10, 0, 0), Key(10, 5, 0), "A");
  AddFile(Key(10, 6, 0), Key(10, 6, 0), "B");
  frames.frames["B"] = {At(10, 6, 0), At(10, 6, 30, 40)};
  lookup.SetFileIndex(0);
  // B begins after t, so t jumps to its begin; B's end is read from its last frame and, unlike in
  // the near and covering lookups, stored in the index.
  SYSTEMTIME t = At(10, 5, 30);
  EXPECT_EQ(lookup.FindFollowingFile(t), "B");
  EXPECT_EQ(index.aEnd[1], Key(10, 6, 30, 40));
  EXPECT_EQ(RecordingKey(t), Key(10, 6, 0));
}

TEST_F(LookupFixture, BackwardLookupSkipsMissingFiles) {
  AddFile(Key(10, 0, 0), Key(10, 5, 0), "A");
  AddFile(Key(10, 6, 0), Key(10, 7, 0), "B", 1, /*exists=*/false);
  AddFile(Key(10, 8, 0), Key(10, 9, 0), "C", 2);
  AddFile(Key(10, 10, 0), Key(10, 11, 0), "D");

  lookup.SetFileIndex(-1);
  SYSTEMTIME t = At(10, 10, 0);
  EXPECT_EQ(lookup.FindFileBefore(t), "");

  lookup.SetFileIndex(3);
  EXPECT_EQ(lookup.FindFileBefore(t), "A");  // D begins at t, B is gone, C is marked
  EXPECT_EQ(RecordingKey(t), Key(10, 5, 0));
  EXPECT_EQ(lookup.FileIndex(), 0);

  t = At(10, 2, 0);  // inside A: t stays
  EXPECT_EQ(lookup.FindFileBefore(t), "A");
  EXPECT_EQ(RecordingKey(t), Key(10, 2, 0));

  t = At(10, 0, 0);  // nothing begins before the first file
  // A begins exactly at t, which is not before it; the current index stays at A.
  EXPECT_EQ(lookup.FindFileBefore(t), "");
  EXPECT_EQ(lookup.FileIndex(), 0);
}

TEST_F(LookupFixture, StaleFileIndexAndRaggedArraysDoNotCrash) {
  TwoFiles();
  index.aState.resize(1);  // a loader delivering arrays of different lengths
  // 7 is past the last entry, so the backward search must still start within the arrays. B has no
  // state now, so it is passed over and A is found.
  lookup.SetFileIndex(7);
  SYSTEMTIME t = At(10, 20, 0);
  EXPECT_EQ(lookup.FindFileBefore(t), "D:\\Rec\\A.avi");
  t = At(10, 7, 0);
  EXPECT_EQ(lookup.FindFileNear(t, 3), "");
  EXPECT_EQ(lookup.FileCount(), 2);
}

TEST(RecordingLookupFiles, PathsThatPointNowhereAreSkipped) {
  // The real file system: none of these paths exist.
  RecordingIndex index;
  Add(index, Key(10, 0, 0), Key(10, 5, 0), "Z:\\nowhere\\A.avi");
  Add(index, Key(10, 6, 0), Key(10, 6, 0), "Z:\\nowhere\\B.avi");
  Add(index, Key(10, 8, 0), Key(10, 9, 0), "");
  RecordingLookup lookup;
  RecordingPathContext ctx;
  // Mode 4 looks for copies in the host folder, here a new empty one, so no path resolves.
  ctx.wDBMode = 4;
  ctx.strAppPath = tstest::FreshDir("lookup_nowhere");
  lookup.SetPathContext(ctx);
  lookup.SetIndex(&index);
  SYSTEMTIME t = At(10, 6, 30);
  EXPECT_EQ(lookup.FindFileCovering(t), "");
  EXPECT_EQ(index.aState[1], 2);
  lookup.SetFileIndex(0);
  EXPECT_EQ(lookup.FindFileAtOrAfter(t), "");
  lookup.SetFileIndex(2);
  EXPECT_EQ(lookup.FindFileBefore(t), "");
  EXPECT_EQ(lookup.FileIndex(), 2);
}

// ---- Path resolution ----------------------------------------------------------------

TEST(ResolveRecordingPath, NetworkClientTriesShorterPathsOnTheServer) {
  FakeProbe probe;
  RecordingPathContext ctx;
  ctx.bNetwork = true;
  ctx.strServer = "SRV";
  ctx.pProbe = &probe;
  EXPECT_EQ(ResolveRecordingPath("D:\\Rec\\Cam1\\A.avi", ctx), "");
  // First the drive letter becomes a share, then the letter is dropped, then the leading folders
  // one at a time, down to the bare name.
  const std::vector<std::string> order = {"\\\\SRV\\D\\Rec\\Cam1\\A.avi", "\\\\SRV\\Rec\\Cam1\\A.avi",
                                          "\\\\SRV\\Cam1\\A.avi", "\\\\SRV\\A.avi"};
  EXPECT_EQ(probe.matchCalls, order);

  probe.matchCalls.clear();
  probe.files.insert("\\\\SRV\\Cam1\\A.avi");
  EXPECT_EQ(ResolveRecordingPath("D:\\Rec\\Cam1\\A.avi", ctx), "\\\\SRV\\Cam1\\A.avi");
  EXPECT_EQ(probe.matchCalls.size(), 3u);
}

TEST(ResolveRecordingPath, UnchangedCases) {
  FakeProbe probe;
  RecordingPathContext ctx;
  ctx.pProbe = &probe;
  ctx.bNetwork = true;
  ctx.strServer = "SRV";
  EXPECT_EQ(ResolveRecordingPath("\\\\OTHER\\Rec\\A.avi", ctx), "\\\\OTHER\\Rec\\A.avi");
  EXPECT_EQ(ResolveRecordingPath("", ctx), "");
  ctx.bNetwork = false;
  EXPECT_EQ(ResolveRecordingPath("D:\\Rec\\A.avi", ctx), "D:\\Rec\\A.avi");  // live, local machine
  EXPECT_TRUE(probe.matchCalls.empty());
}

TEST(ResolveRecordingPath, LocalCopyLooksInTheHostFolder) {
  // The order is the recorded path, the name in the host folder, then the name under its last two
  // folders there. A copy under only one folder, c, isn't looked for.
  const struct {
    const char* name;
    std::vector<std::string> files;
    const char* result;
  } cases[] = {
      {"file where recorded", {"X:\\a\\b\\c\\x.avi", "H:\\Host\\x.avi"}, "X:\\a\\b\\c\\x.avi"},
      {"file in the host folder", {"H:\\Host\\x.avi", "H:\\Host\\b\\c\\x.avi"}, "H:\\Host\\x.avi"},
      {"file under its two folders", {"H:\\Host\\b\\c\\x.avi"}, "H:\\Host\\b\\c\\x.avi"},
      {"nowhere", {"H:\\Host\\c\\x.avi"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProbe probe;
    probe.files.insert(c.files.begin(), c.files.end());
    RecordingPathContext ctx;
    ctx.wDBMode = 4;
    ctx.bNetwork = true;  // mode 4 wins over the network rule
    ctx.strServer = "SRV";
    ctx.strAppPath = "H:\\Host\\";
    ctx.pProbe = &probe;
    EXPECT_EQ(ResolveRecordingPath("X:\\a\\b\\c\\x.avi", ctx), c.result);
  }
}

TEST(ResolveRecordingPath, LocalCopyOnRealFiles) {
  const std::string host = tstest::FreshDir("resolve_local");
  ASSERT_TRUE(tstest::WriteTextFile(host + "Rec\\Cam1\\A.avi", "x"));
  RecordingPathContext ctx;
  ctx.wDBMode = 4;
  ctx.strAppPath = host;
  // The last two folders, Rec and Cam1, are kept and the start of the path is replaced by the host
  // folder; Cam2 has no such file.
  EXPECT_EQ(ResolveRecordingPath("Q:\\Data\\Rec\\Cam1\\A.avi", ctx), host + "Rec\\Cam1\\A.avi");
  EXPECT_EQ(ResolveRecordingPath("Q:\\Data\\Rec\\Cam2\\A.avi", ctx), "");
}

// ---- Span refresh -----------------------------------------------------------------------

TEST(RefreshFileSpan, FileTimesReplaceTheKeys) {
  // One frame ends a second after it begins, 10:00:01.250 here. A last frame at 00:00:03 after a
  // first at 23:59:58 is taken as the next day, so the end falls on the 23rd. If the last time is
  // missing or equal to the first, the begin is still replaced and the end set to it, with a false
  // result. If the first time is missing or the file doesn't open, both keys keep 09:00.
  const struct {
    const char* name;
    std::vector<SYSTEMTIME> frames;  // none: the file does not open
    bool opens;
    bool result;
    std::string begin, end;
  } cases[] = {
      {"two frames", {At(10, 0, 0, 40), At(10, 0, 9, 960)}, true, true, Key(10, 0, 0, 40), Key(10, 0, 9, 960)},
      {"one frame", {At(10, 0, 0, 250)}, true, true, Key(10, 0, 0, 250), Key(10, 0, 1, 250)},
      {"across midnight", {At(23, 59, 58), At(0, 0, 3)}, true, true, Key(23, 59, 58), Key(0, 0, 3, 0, 23)},
      {"last frame without time", {At(10, 0, 0), SYSTEMTIME{}}, true, false, Key(10, 0, 0), Key(10, 0, 0)},
      {"two frames at one time", {At(10, 0, 0), At(10, 0, 0)}, true, false, Key(10, 0, 0), Key(10, 0, 0)},
      {"does not open", {}, false, false, Key(9, 0, 0), Key(9, 0, 0)},
      {"first frame without time", {SYSTEMTIME{}, At(10, 0, 5)}, true, false, Key(9, 0, 0), Key(9, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFrameTimes src;
    if (c.opens) src.frames["F"] = c.frames;
    std::string begin = Key(9, 0, 0), end = Key(9, 0, 0);
    EXPECT_EQ(RefreshFileSpan(src, "F", &begin, &end), c.result);
    EXPECT_EQ(begin, c.begin);
    EXPECT_EQ(end, c.end);
    // Closed exactly once, whether Open succeeded or not.
    EXPECT_EQ(src.closes, 1);
  }
}

}  // namespace
