// File lookups on the current recording index.
#include "recordings/RecordingLookup.h"

#include <algorithm>
#include <cstdlib>

#include "recordings/VideoTime.h"

namespace {

// Date number YYYYMMDD and time number hhmmssmmm of a key.
long long DatePart(const std::string& key) { return atoll(key.substr(0, 8).c_str()); }
// A key that holds only a date counts as midnight.
long long TimePart(const std::string& key) {
  return key.size() > 8 ? atoll(key.substr(8, 9).c_str()) : 0;
}

bool Skipped(BYTE state) { return state == 0 || state == 2; }

}  // namespace

RecordingPathContext RecordingLookup::Context() const {
  return m_bOwnContext ? m_Context : RecordingPathContext::FromModule();
}

std::string RecordingLookup::Resolve(const std::string& path) const {
  return ResolveRecordingPath(path, Context());
}

bool RecordingLookup::RefreshSpan(const std::string& path, std::string* pBegin, std::string* pEnd) {
  return RefreshFileSpan(*m_pSpanSource, path, pBegin, pEnd);
}

// The loader fills separate arrays whose lengths need not agree. With 10 paths but 9 end keys this
// gives 9, so every k below it is valid in all four, while m_nFileCount still says 10.
int RecordingLookup::Count() const {
  if (!m_pIndex) return 0;
  const RecordingIndex& x = *m_pIndex;
  return static_cast<int>(
      std::min({x.aPath.size(), x.aState.size(), x.aBegin.size(), x.aEnd.size()}));
}

void RecordingLookup::RefreshFindButtons() {
  if (m_pfnFindButtons) m_pfnFindButtons(m_pFindButtonsContext);
}

// Equal begin and end keys mark an open entry, and only such an entry is checked against its file.
// The fresh keys and resolved path go into the view alone; the index keeps its own keys but
// remembers a failure in aState.
bool RecordingLookup::CheckEntry(int k, EntryView* pView) {
  RecordingIndex& x = *m_pIndex;
  pView->begin = x.aBegin[k];
  pView->end = x.aEnd[k];
  pView->path = x.aPath[k];
  if (pView->begin != pView->end) return true;  // closed entry: nothing to check
  if (Skipped(x.aState[k])) return false;
  const RecordingPathContext ctx = Context();
  std::string path = x.aPath[k];
  if (ctx.Resolves()) path = ResolveRecordingPath(path, ctx);
  if (path.empty() || !ctx.Probe().Exists(path)) {
    // The mark stays in the index, so later lookups pass over this entry without touching the disk
    // again.
    x.aState[k] = 2;
    return false;
  }
  std::string begin = pView->begin, end = pView->end;
  if (!RefreshSpan(path, &begin, &end)) {
    x.aState[k] = 0;
    return false;
  }
  pView->begin = begin;
  pView->end = end;
  pView->path = path;
  return true;
}

std::string RecordingLookup::FindFileNear(SYSTEMTIME& t, int nToleranceSec) {
  const std::string K = RecordingKey(t);
  // With t at 12:00:00 and a tolerance of 30 s the window runs from 11:59:30 to 12:00:30, both
  // ends included.
  const std::string keyLo = RecordingKey(vtime::AddMs(t, -1000LL * nToleranceSec));
  const std::string keyHi = RecordingKey(vtime::AddMs(t, 1000LL * nToleranceSec));

  const int n = Count();
  m_nFileIndex = -1;
  m_nFileCount = m_pIndex ? m_pIndex->FileCount() : 0;
  for (int k = 0; k < n; ++k) {
    // Stopping at the first later begin needs the entries in ascending order of begin key.
    if (m_pIndex->aBegin[k] > K) break;
    m_nFileIndex = k;
  }
  RefreshFindButtons();
  if (n == 0) return std::string();
  const RecordingIndex& x = *m_pIndex;
  EntryView v;

  if (m_nFileIndex < 0) {  // t before the first file
    if (keyHi < x.aBegin[0]) return std::string();
    m_nFileIndex = 0;
    if (!CheckEntry(0, &v)) return std::string();
    t = RecordingKeyTime(v.begin);
    return x.aPath[0];
  }

  const int i = m_nFileIndex;
  if (!CheckEntry(i, &v)) return std::string();
  // The end key itself counts as inside, and t is left as it is.
  if (!(v.end < K)) return x.aPath[i];  // t inside file i

  if (i == n - 1) {
    if (v.end < keyLo) return std::string();
    t = RecordingKeyTime(v.end);
    return x.aPath[i];
  }

  // t in the gap between file i and file i + 1; a tie goes to file i.
  const std::string& nextBegin = x.aBegin[i + 1];
  const long long dDays1 = DatePart(K) - DatePart(v.end);
  const long long dTime1 = TimePart(K) - TimePart(v.end);
  const long long dDays2 = DatePart(nextBegin) - DatePart(K);
  const long long dTime2 = TimePart(nextBegin) - TimePart(K);
  // Days are compared before times. With an end at 10:00:00, the next begin at 10:10:00 and t at
  // 10:04:00, the time differences are 400000 and 600000, so file i is chosen.
  const bool endNearer = dDays1 < dDays2 || (dDays1 == dDays2 && dTime1 <= dTime2);
  if (endNearer) {
    if (v.end < keyLo) return std::string();
    t = RecordingKeyTime(v.end);
    return x.aPath[i];
  }
  EntryView w;
  if (!CheckEntry(i + 1, &w)) return std::string();
  if (keyHi < w.begin) return std::string();
  m_nFileIndex = i + 1;
  t = RecordingKeyTime(w.begin);
  return x.aPath[i + 1];
}

// Works to the second: a file ending at 12:00:05.200 still covers 12:00:05.900. Unlike the near
// lookup it never moves t and gives nothing for a gap.
std::string RecordingLookup::FindFileCovering(const SYSTEMTIME& t) {
  const std::string K = RecordingKey(t);
  const int n = m_pIndex ? std::min(Count(), static_cast<int>(m_pIndex->aLabel.size())) : 0;
  m_nFileIndex = -1;
  m_nFileCount = m_pIndex ? m_pIndex->FileCount() : 0;
  for (int k = 0; k < n; ++k) {
    if (CompareKeyToSecond(m_pIndex->aBegin[k], K) > 0) break;
    m_nFileIndex = k;
  }
  RefreshFindButtons();
  if (m_nFileIndex < 0) return std::string();
  EntryView v;
  if (!CheckEntry(m_nFileIndex, &v)) return std::string();
  if (CompareKeyToSecond(K, v.end) > 0) return std::string();
  return v.path;
}

// Walks forward from k past skipped or unreachable entries. The path is resolved only for the file
// test; the recorded path is returned. When nothing fits, t and the current file stay unchanged.
std::string RecordingLookup::ForwardFrom(int k, SYSTEMTIME& t) {
  const int n = Count();
  if (n == 0) return std::string();
  const std::string K = RecordingKey(t);
  const RecordingPathContext ctx = Context();
  RecordingIndex& x = *m_pIndex;
  for (k = std::max(k, 0); k < n; ++k) {
    if (Skipped(x.aState[k])) continue;
    std::string path = x.aPath[k];
    if (ctx.Resolves()) path = ResolveRecordingPath(path, ctx);
    if (path.empty() || !ctx.Probe().Exists(path)) continue;
    if (x.aBegin[k] == x.aEnd[k]) {
      std::string begin = x.aBegin[k], end = x.aEnd[k];
      // The new end is stored in the index, so the entry counts as closed from now on and is not
      // read again.
      if (RefreshSpan(path, &begin, &end)) x.aEnd[k] = end;
    }
    if (x.aEnd[k] > K) {
      // A t before the file moves to its begin; a t inside the file stays.
      if (K < x.aBegin[k]) t = RecordingKeyTime(x.aBegin[k]);
      m_nFileIndex = k;
      RefreshFindButtons();
      return x.aPath[k];
    }
  }
  return std::string();
}

std::string RecordingLookup::FindFileAtOrAfter(SYSTEMTIME& t) { return ForwardFrom(m_nFileIndex, t); }

// With no current file the index is -1, so the search starts at entry 0.
std::string RecordingLookup::FindFollowingFile(SYSTEMTIME& t) {
  return ForwardFrom(m_nFileIndex + 1, t);
}

std::string RecordingLookup::FindFileBefore(SYSTEMTIME& t) {
  if (m_nFileIndex < 0) return std::string();
  const int n = Count();
  if (n == 0) return std::string();
  const std::string K = RecordingKey(t);
  const RecordingPathContext ctx = Context();
  const RecordingIndex& x = *m_pIndex;
  // The current file may lie beyond the entries of a shorter index set since, hence the clamp to n
  // - 1.
  for (int k = std::min(m_nFileIndex, n - 1); k >= 0; --k) {
    if (Skipped(x.aState[k])) continue;
    std::string path = x.aPath[k];
    if (ctx.Resolves()) path = ResolveRecordingPath(path, ctx);
    if (path.empty() || !ctx.Probe().Exists(path)) continue;
    if (x.aBegin[k] < K) {
      // Open entries are not refreshed here. Their end equals their begin, so t then moves to the
      // begin of the file.
      if (K > x.aEnd[k]) t = RecordingKeyTime(x.aEnd[k]);
      m_nFileIndex = k;
      RefreshFindButtons();
      return x.aPath[k];
    }
  }
  return std::string();
}
