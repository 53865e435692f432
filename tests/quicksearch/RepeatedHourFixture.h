// The quick search window on the generator's day whose clock goes back (2024-10-27,
// register 1, camera 1 with a second time line), and the day file's records to check it
// against.
#pragma once
#include "tests/host/HostFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "quicksearch/Tillscope_Dlg.h"
#include "res/resource.h"
#include "core/TimeOps.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tools/gen/Generator.h"

namespace rhtest {

inline const SYSTEMTIME kBack = ts::MakeTime(2024, 10, 27);

inline SYSTEMTIME At(int h, int m, int s, int ms = 0) { return ts::MakeTime(2024, 10, 27, h, m, s, ms); }

struct Rec {
  SYSTEMTIME time;
  int dst;
  int event;
  std::string content;
};

class RepeatedHourWindowTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    tsgen::GenOptions opt;
    opt.root = m_dir;
    opt.from = opt.to = kBack;
    opt.nCameras = 1;
    opt.wDBMode = 2;
    opt.nLinesPerDay = m_nLines;
    std::string err;
    ASSERT_TRUE(tsgen::GenPosData(opt, &err)) << err;
    PrepareInstallation(opt);
    if (HasFatalFailure()) return;
    // Camera 1 has a second time line.
    ASSERT_TRUE(tstest::WriteTextFile(m_dir + "Cam1.dst01", "x"));
    {
      std::unique_ptr<CTalDB> db(OpenTable(tsgen::GenDayFilePath(opt, kBack, false), "DATA_REGISTER01", true));
      ASSERT_TRUE(db);
      for (db->MoveFirst(); !db->IsEof(); db->MoveNext()) {
        Rec r{};
        ReadRecordTime(db.get(), &r.time);
        ReadIntField(db.get(), "DST", &r.dst);
        ReadIntField(db.get(), "EVENT", &r.event);
        r.content = ReadTextField(db.get(), "CONTENT");
        recs.push_back(r);
      }
    }
    g_strDBRoot = m_dir;
    g_wDBMode = 2;
    SearchDlg_SetMDBLimit(ts::MakeTime(2024, 10, 20), At(23, 59, 59), 2);
    Request(At(1, 0, 0), 0);
    ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
    dlg = g_pSearchDlg;
    ASSERT_EQ(2, dlg->TimelineCount());
  }

  // More of the installation before the window opens (recordings, their index).
  virtual void PrepareInstallation(const tsgen::GenOptions&) {}

  // A host request (or the advanced search's jump, which sends the same) for a time on a
  // time line.
  void Request(const SYSTEMTIME& t, int timeline) {
    ForceGoRequest r = hosttest::Request(0, 0);
    r.Time = t;
    r.Time.wDayOfWeek = static_cast<WORD>(timeline << 8);
    Go(r, SF_MODELESS, m_host);
    WaitIdle();
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> v;
    const CPosRecordList& list = dlg->Lists().List(0);
    for (int i = 0; i < list.RowCount(); ++i)
      if (const PosListItem* p = list.ItemAt(i)) v.push_back(p->strText);
    return v;
  }
  // Indexes of the records of the time line stamped after t - 1 s up to t.
  std::vector<int> Window(const SYSTEMTIME& t, int timeline) const {
    SYSTEMTIME s = t;
    ts::AddSeconds(s, -1);
    std::vector<int> v;
    for (size_t i = 0; i < recs.size(); ++i) {
      const Rec& r = recs[i];
      if (r.dst == timeline && ts::CompareTime(r.time, s) > 0 && ts::CompareTime(r.time, t) <= 0)
        v.push_back(static_cast<int>(i));
    }
    return v;
  }
  std::vector<std::string> Texts(const std::vector<int>& idx) const {
    std::vector<std::string> v;
    for (int i : idx) v.push_back(recs[i].content);
    return v;
  }
  // Whole seconds just after records of the time line in the hour (the list's window then
  // holds them), spread over the hour.
  std::vector<SYSTEMTIME> SecondsWithRecords(int timeline, int hour, size_t most) const {
    std::vector<SYSTEMTIME> v;
    for (const Rec& r : recs) {
      if (r.dst != timeline || r.time.wHour != hour) continue;
      SYSTEMTIME t = r.time;
      t.wMilliseconds = 0;
      ts::AddSeconds(t, 1);
      if (v.empty() || ts::CompareTime(v.back(), t) != 0) v.push_back(t);
    }
    std::vector<SYSTEMTIME> out;
    for (size_t i = 0; i < v.size() && out.size() < most; i += std::max<size_t>(1, v.size() / most)) out.push_back(v[i]);
    return out;
  }

  Tillscope_Dlg* dlg = nullptr;
  std::vector<Rec> recs;
  int m_nLines = 3000;
};

}  // namespace rhtest
