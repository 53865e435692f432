// Fixture of the export tests: a day file and recordings of one camera, and what the
// export wrote, read back.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/EvidenceExport.h"
#include "export/ImageCodec.h"
#include "tests/advsearch/AdvFixture.h"

namespace exptest {

extern const SYSTEMTIME kDay;  // 2 June 2024

// One recording: 64 x 48 uncompressed at 5 fps from `begin` for `frames` frames; frame k
// shows vfix::QuadPicture(64, 48, first + k).
struct Rec {
  std::string path;
  SYSTEMTIME begin;
  int frames;
  int first;  // picture number of frame 0
};
bool WriteRec(const Rec& r);
// Time of frame k of a recording.
SYSTEMTIME FrameTimeOf(const Rec& r, int k);
// The index listing the recordings (state 1).
RecordingIndex IndexOf(const std::vector<Rec>& recs);

// Counts progress calls and cancels from the given call on (0: never).
class CountingProgress : public IExportProgress {
 public:
  explicit CountingProgress(int cancelAt = 0) : m_cancelAt(cancelAt) {}
  bool Cancelled() override { return m_cancelAt > 0 && m_calls >= m_cancelAt; }
  void Progress(int n) override {
    ++m_calls;
    m_last = n;
  }
  int Calls() const { return m_calls; }
  int Last() const { return m_last; }

 private:
  int m_cancelAt;
  int m_calls = 0;
  int m_last = -1;
};

std::string ReadAll(const std::string& path);
// Names of the entries of a folder (without "." and "..").
std::vector<std::string> FolderEntries(const std::string& folder);
// The JPEG of frame n of the clip's video stream, decoded.
bool ClipFrame(const std::string& clip, int n, CImageCodec& codec, BgrPicture* pOut);
// Mean and largest difference of two pictures' bytes against QuadPicture(pic k).
void CompareToQuad(const BgrPicture& pic, int k, double* pMean, int* pMax);

class ExportJobTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The request for the line with the ID (register 1, camera 1, time line 0).
  EvidenceRequest Request(int nId) const;
  std::string m_root, m_out, m_db;
  std::vector<Rec> m_recs;
  std::vector<advtest::Line> m_lines;
};

}  // namespace exptest
