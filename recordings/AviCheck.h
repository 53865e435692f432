// Structure check of a recording before the system's AVI reader sees it. The reader
// trusts the file's sizes, counts and index entries (a damaged file makes it read and
// write outside its buffers or recurse until the stack ends), so a recording is handed
// to it only when everything the reader relies on lies within the file and within its
// parent lists, in the order and of the sizes the reader expects. The check reads the
// file's own bytes only and never changes the file.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

// Limits of a usable recording.
const int kAviMaxStreams = 10;
const int kAviMaxDimension = 8192;              // picture width and height
const int64_t kAviMaxPixels = 4096LL * 4096;    // picture area
const uint32_t kAviMaxSamples = 16u * 1024 * 1024;  // samples of one stream
const uint32_t kAviMaxIndexEntries = 4u * 1024 * 1024;
const uint32_t kAviMaxFps = 1000;
const int64_t kAviMaxFileSize = 0x7FFFFFFF;     // the reader seeks with 32-bit signed offsets
// Base names longer than this overflow the reader's stream names ("<name> video #n" in 64 characters).
const size_t kAviMaxReaderBaseName = 32;

// The bytes a check reads.
class IAviBytes {
 public:
  virtual ~IAviBytes() = default;
  virtual int64_t Size() const = 0;
  // Reads n bytes at offset; false when they are not all there.
  virtual bool Read(int64_t offset, void* p, size_t n) = 0;
};

struct AviCheck {
  bool bOk = false;
  std::string strReason;  // the first rule the file breaks (empty when it passes)
  int nVideoStreams = 0;
  uint32_t nIndexEntries = 0;
  bool bTimeChunk = false;
};

AviCheck CheckAviStructure(IAviBytes& bytes);
AviCheck CheckAviMemory(const void* p, size_t n);

// A recording checked for the reader. While the object lives the file stays closed to
// writers, so the reader opens what was checked.
class CCheckedRecording {
 public:
  explicit CCheckedRecording(const char* pszPath);
  ~CCheckedRecording();
  CCheckedRecording(const CCheckedRecording&) = delete;
  CCheckedRecording& operator=(const CCheckedRecording&) = delete;

  // True when the file may be handed to the reader, under ReaderPath().
  bool Ok() const { return m_check.bOk; }
  // The path itself, or its short form when the base name is too long for the reader.
  const char* ReaderPath() const { return m_strReaderPath.c_str(); }
  const AviCheck& Result() const { return m_check; }

 private:
  void* m_hFile;
  AviCheck m_check;
  std::string m_strReaderPath;
};

// Writes "(Tillscope) recording refused (<reason>): <path>" to the debugger output.
void TraceRefusedRecording(const char* pszPath, const AviCheck& check);

// Path the reader can open safely (the short form of a long base name); empty when none.
std::string AviReaderPath(const char* pszPath);
