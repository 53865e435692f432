// Recording files: stream rules, the "TIME" chunk, frame time texts, time-line
// files and the codec registry test. The parsers are pure; the readers below them
// go through Video for Windows.
#pragma once
#include <windows.h>
#include <vfw.h>

#include <string>
#include <vector>

// At most this many streams of a recording are held.
const int kMaxRecordingStreams = 10;
// Text samples are read into a buffer of this size.
const int kFrameTextBufSize = 256;
// Size of the "TIME" chunk buffer.
const int kTimeChunkSize = 36;

// ---- Pure parsing --------------------------------------------------------------

// Start and end of a "TIME" chunk (36 bytes, zero-filled beyond what was read).
// Each value counts only when its text (up to its NUL) is exactly 17 characters.
struct TimeChunkTimes {
  bool bStart = false;
  bool bEnd = false;
  SYSTEMTIME start{};
  SYSTEMTIME end{};
};
TimeChunkTimes ParseTimeChunk(const char buf[kTimeChunkSize]);

enum FrameTextForm { FRAMETEXT_NONE = 0, FRAMETEXT_FULL, FRAMETEXT_SHORT };

// Parses a frame time text. Full "Event#..-h:m:s(y/m/d)" gives date and time;
// short "#..-h:m:s.fff(" gives the time of day with the date of *pLastFull (the
// last full time of the file). Returns the form; the empty time for anything else.
// With bFirstFrame only a full text that begins "Event#1-" counts.
FrameTextForm ParseFrameTimeText(const char* text, const SYSTEMTIME& lastFull, bool bFirstFrame, SYSTEMTIME* pOut);

// Extra time lines from the names of the files that matched "Cam<c>.dst*": the
// largest two-digit number of the names whose last six characters are ".dst" + NN.
int TimeLineCountFromNames(const std::vector<std::string>& names);

// ---- Readers -------------------------------------------------------------------

// True when sample n of the stream is in the file's index with data. Check before
// reading: a damaged file may claim more samples than it holds, and Wine's reader
// aborts the process on a read past its index.
bool StreamHasSample(PAVISTREAM ps, LONG n);

// Opens a recording read-only with the system's reader, only when it passes the
// structure check (video/AviCheck) and with writers shut out while the reader opens
// it; a refusal goes to the debugger output. Null when the file does not open.
PAVIFILE OpenCheckedRecording(const char* pszPath);

// Reads the "TIME" chunk of an open file.
TimeChunkTimes ReadTimeChunk(PAVIFILE pFile);

// Time of frame n. Frame 0 takes the "TIME" chunk's start when valid (and stores it
// in *pFileTime); otherwise the text sample n of pText is parsed. A full text also
// becomes *pFileTime, whose date short texts take. All fields 0 when unreadable.
SYSTEMTIME ReadFrameTime(PAVIFILE pFile, PAVISTREAM pText, int nFrame, SYSTEMTIME* pFileTime);

// Takes the streams of an open file in index order, at most kMaxRecordingStreams
// (an eleventh is released at once). Returns the number held.
int TakeRecordingStreams(PAVIFILE pFile, PAVISTREAM streams[kMaxRecordingStreams]);

// Number of extra time lines of camera nCamera (from 1) in the host folder
// ("Cam%d.dst*", or "Backup%d.dst*" with database mode 4). 0 when there is none.
int CountTimeLines(const std::string& hostFolder, int nCamera, int nDBMode);

// Registry test: true when the codec list HKLM "...\Drivers32" cannot be written,
// so the codec libraries must be loaded and used directly.
bool MustLoadCodecLibraries();

// A small reader of a recording's times (no picture decoding). Usable on any
// thread (it initialises COM for itself); open and close it on the same thread.
class CRecordingFile {
 public:
  CRecordingFile() = default;
  ~CRecordingFile() { Close(); }
  CRecordingFile(const CRecordingFile&) = delete;
  CRecordingFile& operator=(const CRecordingFile&) = delete;

  // Opens the file read-only and takes its streams; false (holding nothing) on failure.
  bool Open(const char* pszPath);
  // Time of a frame from the text stream; all zero when unreadable.
  SYSTEMTIME Time(int nFrame);
  void Close();

  bool IsOpen() const { return m_pFile != nullptr; }
  int StreamCount() const { return m_nStreams; }
  // Samples in the text stream (0 without one).
  int TextLength() const { return m_nTextLength; }
  PAVISTREAM TextStream() const { return m_pText; }

 private:
  PAVIFILE m_pFile = nullptr;
  PAVISTREAM m_Streams[kMaxRecordingStreams] = {};
  int m_nStreams = 0;
  PAVISTREAM m_pText = nullptr;
  int m_nTextLength = 0;
  SYSTEMTIME m_FileTime{};
  bool m_bComInit = false;
};
