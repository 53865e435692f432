// Writes an evidence clip as it is made: a Motion JPEG video stream and a "txts" stream
// of frame times (sample n stamps frame n), the index, and the "TIME" chunk with the first
// and last frame time, in the layout of the recorder's own recordings (video/AviLayout).
// Frames go to the file as they come; only the index is kept in memory.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "export/ExportFile.h"
#include "recordings/AviLayout.h"

class CClipWriter {
 public:
  CClipWriter() = default;
  ~CClipWriter();  // an unfinished file is closed and deleted
  CClipWriter(const CClipWriter&) = delete;
  CClipWriter& operator=(const CClipWriter&) = delete;

  // Creates the file (never overwrites one). rate / scale frames a second.
  bool Create(const std::string& path, int width, int height, uint32_t rate, uint32_t scale);
  // One frame: its JPEG bytes and its time (the source frame's).
  bool AddFrame(const void* jpeg, size_t size, const SYSTEMTIME& time);
  // Index, "TIME" chunk and headers; the file is complete when this returns true.
  bool Finish();

  int FrameCount() const { return m_nFrames; }
  // GetLastError of the failed call (ERROR_DISK_FULL and the like), 0 when none failed.
  DWORD LastError() const { return m_dwError ? m_dwError : m_file.Error(); }

 private:
  bool Write(const void* p, size_t n);
  bool WriteChunk(int stream, const void* p, size_t n, bool key);
  bool WriteAt(uint32_t at, const void* p, size_t n);

  CExportFile m_file;
  std::vector<avi::StreamLayout> m_streams;
  avi::RiffBuffer m_index;
  uint32_t m_nMoviSize = 0;  // position of the movi list's size field
  int m_nFrames = 0;
  int m_nEvent = 1;
  SYSTEMTIME m_First{}, m_Last{}, m_LastFullDate{};
  DWORD m_dwError = 0;  // the writer's own refusal (a clip over 2 GB)
};
