// File lookups on the current recording index: which file holds a time, and the
// files before and after it. Owned by the quick search window, which makes an index
// current with SetIndex; the lookup keeps the file last found and the file count.
#pragma once
#include <windows.h>

#include <string>

#include "recordings/RecordingIndex.h"

class RecordingLookup {
 public:
  // Called whenever a lookup has set the file index: refresh Find previous/next.
  typedef void (*FindButtonsProc)(void* pContext);

  RecordingLookup() = default;
  RecordingLookup(const RecordingLookup&) = delete;
  RecordingLookup& operator=(const RecordingLookup&) = delete;

  // Makes pIndex current and counts its files.
  void SetIndex(RecordingIndex* pIndex) {
    m_pIndex = pIndex;
    m_nFileCount = pIndex ? pIndex->FileCount() : 0;
  }
  RecordingIndex* Index() const { return m_pIndex; }
  // Path context: module state by default (RecordingPathContext::FromModule at each lookup).
  void SetPathContext(const RecordingPathContext& ctx) {
    m_Context = ctx;
    m_bOwnContext = true;
  }
  // Frame-time reader for open entries (the recording files themselves by default).
  void SetSpanSource(IFrameTimeSource* pSource) { m_pSpanSource = pSource ? pSource : &m_FileTimes; }
  void SetFindButtonsProc(FindButtonsProc pfn, void* pContext) {
    m_pfnFindButtons = pfn;
    m_pFindButtonsContext = pContext;
  }

  // t may be moved to the begin or end of the chosen file; returns the recorded path or empty.
  std::string FindFileNear(SYSTEMTIME& t, int nToleranceSec);
  // The file holding t (to the second); the path is resolved when the entry was open.
  std::string FindFileCovering(const SYSTEMTIME& t);
  // From the current file forwards: the first usable file ending after t.
  std::string FindFileAtOrAfter(SYSTEMTIME& t);
  // As FindFileAtOrAfter, starting one file later.
  std::string FindFollowingFile(SYSTEMTIME& t);
  // From the current file backwards: the first usable file beginning before t.
  std::string FindFileBefore(SYSTEMTIME& t);

  // Resolves a path with the lookup's context (the window resolves every path it opens).
  std::string Resolve(const std::string& path) const;
  // RefreshFileSpan through the lookup's reader.
  bool RefreshSpan(const std::string& path, std::string* pBegin, std::string* pEnd);

  // The file last found (-1: none) and the files of the index. The lookups go on from
  // the file last found; a caller that skips a file or walks the index itself sets it.
  int FileIndex() const { return m_nFileIndex; }
  int FileCount() const { return m_nFileCount; }
  void SetFileIndex(int k) { m_nFileIndex = k; }
  void ForgetFile() { m_nFileIndex = -1; }

 private:
  // Outcome of the check made on an open entry.
  struct EntryView {
    std::string begin, end, path;
  };
  int Count() const;  // entries present in every array the lookups read
  bool CheckEntry(int k, EntryView* pView);
  std::string ForwardFrom(int k, SYSTEMTIME& t);
  RecordingPathContext Context() const;
  void RefreshFindButtons();

  RecordingIndex* m_pIndex = nullptr;
  int m_nFileIndex = -1;
  int m_nFileCount = 0;  // also set by the near and covering lookups
  RecordingPathContext m_Context;
  bool m_bOwnContext = false;
  CRecordingFileTimes m_FileTimes;
  IFrameTimeSource* m_pSpanSource = &m_FileTimes;
  FindButtonsProc m_pfnFindButtons = nullptr;
  void* m_pFindButtonsContext = nullptr;
};
