// Texts and names of the export: the receipt, the folder and file names, RFC 4180 CSV
// fields, JSON strings, SHA-256 and the manifest. Pure.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "export/ExportSpan.h"

// UTF-8 byte order mark.
extern const char kUtf8Bom[];

// Text of the ANSI code page (the database's texts) as UTF-8.
std::string AnsiToUtf8(const std::string& text);

// "yyyy-mm-dd hh:mm:ss.mmm".
std::string ExportTimeText(const SYSTEMTIME& t);
// ISO 8601 with a Z: "yyyy-mm-ddThh:mm:ssZ".
std::string IsoUtcText(const SYSTEMTIME& utc);

struct ReceiptHeader {
  std::string strRegister;  // register name
  std::string strCamera;    // camera name
  int nTimeline = 0;
};
// receipt.txt: BOM, CRLF lines, a header, a blank line, then "time<TAB>content[<TAB>note]"
// per record. Texts come in the ANSI code page; tabs and line breaks inside them become spaces.
std::string ReceiptText(const ReceiptHeader& h, const ExportSpan& span);

// "<yyyymmdd>_<hhmmss>_POS<nn>_CAM<cc>" (register and camera counted from 1).
std::string EvidenceFolderName(const SYSTEMTIME& start, int nRegister, int nCamera);
// "search_<yyyymmdd>_<hhmmss>.csv".
std::string CsvFileName(const SYSTEMTIME& t);
// base, else base_2, base_3, ... : the first for which exists() is false; empty after 9999.
std::string UniqueName(const std::string& base, const std::string& ext,
                       const std::function<bool(const std::string&)>& exists);

// One CSV field, quoted when it holds a comma, a quote, CR or LF (quotes doubled).
std::string CsvField(const std::string& text);
// Fields joined by commas, ended with CRLF.
std::string CsvLine(const std::vector<std::string>& fields);
extern const char kCsvHeader[];  // "ID,Time,Content,Event,Device,Note,Register,Camera" + CRLF

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& utf8);

// SHA-256.
class Sha256 {
 public:
  Sha256();
  void Add(const void* data, size_t n);
  // Lower-case hex of the digest; the object is spent afterwards.
  std::string Hex();

 private:
  void Block(const uint8_t* p);
  uint32_t m_h[8];
  uint8_t m_buf[64];
  size_t m_nBuf = 0;
  uint64_t m_nBits = 0;
};
std::string Sha256Hex(const std::string& bytes);

struct ManifestFile {
  std::string strName;  // file name in the folder
  uint64_t nSize = 0;
  std::string strSha256;
};
struct ManifestRecording {
  std::string strPath;
  int nFirstFrame = 0, nLastFrame = 0;
};
struct ManifestInfo {
  std::string strProduct = "Tillscope";
  std::string strVersion;
  SYSTEMTIME ExportedUtc{};
  int nRegister = 0;  // from 1
  std::string strRegister;
  int nCamera = 0;  // from 1
  std::string strCamera;
  int nTimeline = 0;
  bool bTransaction = false;
  bool bStopMissing = false;
  SYSTEMTIME SpanFirst{}, SpanLast{}, Selected{};
  int nRecords = 0;
  std::string strTable;  // DATA_REGISTERnn
  struct DayFile {
    std::string strPath;
    int nFirstId = 0, nLastId = 0;
  };
  std::vector<DayFile> DayFiles;
  std::vector<ManifestRecording> Recordings;
  std::string strVideoNote;  // set when there is no clip (why)
  std::vector<ManifestFile> Files;
};
// manifest.json (UTF-8, no BOM, CRLF).
std::string ManifestJson(const ManifestInfo& m);
// "<hash>  manifest.json\n" as sha256sum writes it.
std::string Sha256SumLine(const std::string& hash, const std::string& name);
