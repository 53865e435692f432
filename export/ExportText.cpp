/*
 * Builds the text the exports write: receipt, CSV rows, JSON manifest, checksum lines and the
 * names of files and folders. Everything is returned as a string and nothing here touches the
 * disk; UniqueName asks its caller whether a name exists. ReceiptText and ManifestJson convert
 * ANSI input to UTF-8 themselves, while CsvField, CsvLine and JsonString keep the bytes they are
 * given, so their callers convert first. Sha256 takes data in pieces through Add and gives the
 * digest once through Hex.
 */
#include "export/ExportText.h"

#include <stdio.h>
#include <string.h>

const char kUtf8Bom[] = "\xEF\xBB\xBF";
// A row from CsvLine needs its eight fields in this order to line up with the header.
const char kCsvHeader[] = "ID,Time,Content,Event,Device,Note,Register,Camera\r\n";

// Plain ASCII is the same in both encodings and returns early. Otherwise the text goes through
// UTF-16, with each conversion called once for the length and once for the data; if the first
// finds no length, the input comes back unchanged.
std::string AnsiToUtf8(const std::string& text) {
  if (text.empty()) return text;
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return text;
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return text;
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &w[0], n);
  const int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(m > 0 ? m : 0, '\0');
  if (m > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), n, &out[0], m, nullptr, nullptr);
  return out;
}

std::string ExportTimeText(const SYSTEMTIME& t) {
  char s[40];
  snprintf(s, sizeof(s), "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond, t.wMilliseconds);
  return s;
}

// Only formats: the Z is added without any conversion, so t must already be in UTC.
std::string IsoUtcText(const SYSTEMTIME& t) {
  char s[40];
  snprintf(s, sizeof(s), "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return s;
}

namespace {

// Tabs separate the receipt's columns and line breaks its rows, so those inside a text become
// spaces. This can be done bytewise after the conversion, as multi-byte UTF-8 characters contain
// no bytes below 0x80.
std::string OneLine(const std::string& text) {
  std::string s = AnsiToUtf8(text);
  for (char& c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

std::string ReceiptText(const ReceiptHeader& h, const ExportSpan& span) {
  std::string s = kUtf8Bom;
  s += "Register: " + OneLine(h.strRegister) + "\r\n";
  s += "Camera: " + OneLine(h.strCamera) + "\r\n";
  // First and Last read the ends of Records and must not be called on an empty span.
  if (!span.Records.empty()) {
    s += "First: " + ExportTimeText(span.First()) + "\r\n";
    s += "Last: " + ExportTimeText(span.Last()) + "\r\n";
  }
  if (h.nTimeline != 0) s += "Time line: " + std::to_string(h.nTimeline) + "\r\n";
  s += "\r\n";
  for (const ExportRecord& r : span.Records) {
    s += ExportTimeText(r.Time) + "\t" + OneLine(r.strContent);
    if (!r.strNote.empty()) s += "\t" + OneLine(r.strNote);
    s += "\r\n";
  }
  return s;
}

std::string EvidenceFolderName(const SYSTEMTIME& t, int nRegister, int nCamera) {
  char s[64];
  snprintf(s, sizeof(s), "%04u%02u%02u_%02u%02u%02u_POS%02d_CAM%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond, nRegister, nCamera);
  return s;
}

std::string CsvFileName(const SYSTEMTIME& t) {
  char s[64];
  snprintf(s, sizeof(s), "search_%04u%02u%02u_%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return std::string(s) + ".csv";
}

// The first name has no number, then come _2, _3 and so on: "a.csv", "a_2.csv". An empty result
// means that all names up to _9999 are taken, so the caller has to check for it.
std::string UniqueName(const std::string& base, const std::string& ext,
                       const std::function<bool(const std::string&)>& exists) {
  if (!exists(base + ext)) return base + ext;
  for (int n = 2; n <= 9999; ++n) {
    const std::string name = base + "_" + std::to_string(n) + ext;
    if (!exists(name)) return name;
  }
  return std::string();
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string s = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: say "hi" becomes "say ""hi""".
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) s += ',';
    s += CsvField(fields[i]);
  }
  return s + "\r\n";
}

std::string JsonString(const std::string& utf8) {
  std::string s = "\"";
  // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and
  // fall into the control character branch below.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default:
        if (c < 0x20) {
          char u[8];
          snprintf(u, sizeof(u), "\\u%04x", c);
          s += u;
        } else {
          s += static_cast<char>(c);
        }
    }
  }
  return s + "\"";
}

// ---- SHA-256 (FIPS 180-4) ------------------------------------------------------------

namespace {

// One constant for each of the 64 rounds in Block; a single changed digit would alter the digests.
const uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be from 1 to 31, since a shift by 32 is undefined.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

Sha256::Sha256() {
  const uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  memcpy(m_h, h, sizeof(h));
}

// Mixes one block of exactly 64 bytes into m_h. The additions rely on uint32_t wrapping around at
// 32 bits.
void Sha256::Block(const uint8_t* p) {
  uint32_t w[64];
  // The words are put together byte by byte with the highest first, so the result does not depend
  // on the processor's byte order: 80 00 00 00 gives 0x80000000.
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4], f = m_h[5], g = m_h[6], h = m_h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
    const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // The order of these moves counts: each variable must take its neighbour's old value before
    // that one is overwritten.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  m_h[0] += a; m_h[1] += b; m_h[2] += c; m_h[3] += d;
  m_h[4] += e; m_h[5] += f; m_h[6] += g; m_h[7] += h;
}

void Sha256::Add(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  m_nBits += uint64_t(n) * 8;
  while (n > 0) {
    // Whole blocks are hashed straight from the input while the buffer is empty. With 60 bytes
    // buffered and 100 added, 4 fill the buffer, 64 go directly and 32 stay for later; between
    // calls the buffer holds fewer than 64.
    if (m_nBuf == 0 && n >= 64) {
      Block(p);
      p += 64;
      n -= 64;
      continue;
    }
    const size_t k = n < 64 - m_nBuf ? n : 64 - m_nBuf;
    memcpy(m_buf + m_nBuf, p, k);
    m_nBuf += k;
    p += k;
    n -= k;
    if (m_nBuf == 64) {
      Block(m_buf);
      m_nBuf = 0;
    }
  }
}

// Pads and hashes the rest through Add, which changes the state, so a second call would not give
// the same digest.
std::string Sha256::Hex() {
  // Kept before padding, because Add counts the padding bytes too and the length must cover the
  // message alone.
  const uint64_t bits = m_nBits;
  uint8_t pad[72] = {0x80};
  // The marker byte, zeros and the 8 length bytes must end on a block boundary. With 3 bytes
  // buffered padLen is 53, and 3 + 53 + 8 = 64; with 56 there is no room left, so padLen is 64 and
  // the padding takes the full 72 bytes of pad.
  const size_t padLen = (m_nBuf < 56 ? 56 : 120) - m_nBuf;
  for (int i = 0; i < 8; ++i) pad[padLen + i] = uint8_t(bits >> (56 - 8 * i));
  Add(pad, padLen + 8);
  char s[65];
  // Each call writes 8 digits and a terminator that the next one overwrites; the last terminator
  // needs the 65th byte.
  for (int i = 0; i < 8; ++i) snprintf(s + 8 * i, 9, "%08x", m_h[i]);
  return std::string(s, 64);
}

std::string Sha256Hex(const std::string& bytes) {
  Sha256 h;
  h.Add(bytes.data(), bytes.size());
  return h.Hex();
}

// ---- Manifest -------------------------------------------------------------------------

std::string ManifestJson(const ManifestInfo& m) {
  const char* nl = "\r\n";
  // For names, paths and notes in the ANSI code page; product, version and hashes go to JsonString
  // directly and must already be UTF-8.
  auto q = [](const std::string& s) { return JsonString(AnsiToUtf8(s)); };
  auto t = [](const SYSTEMTIME& st) { return JsonString(ExportTimeText(st)); };
  std::string s = "{\r\n";
  s += "  \"product\": " + JsonString(m.strProduct) + "," + nl;
  s += "  \"version\": " + JsonString(m.strVersion) + "," + nl;
  s += "  \"exported\": " + JsonString(IsoUtcText(m.ExportedUtc)) + "," + nl;
  s += "  \"register\": {\"number\": " + std::to_string(m.nRegister) + ", \"name\": " + q(m.strRegister) + "}," + nl;
  s += "  \"camera\": {\"number\": " + std::to_string(m.nCamera) + ", \"name\": " + q(m.strCamera) + "}," + nl;
  s += "  \"timeline\": " + std::to_string(m.nTimeline) + "," + nl;
  s += "  \"span\": {\"kind\": " + JsonString(m.bTransaction ? "transaction" : "margin") +
       ", \"stopMissing\": " + (m.bStopMissing ? "true" : "false") + ", \"first\": " + t(m.SpanFirst) +
       ", \"last\": " + t(m.SpanLast) + ", \"selected\": " + t(m.Selected) +
       ", \"records\": " + std::to_string(m.nRecords) + "}," + nl;
  s += "  \"database\": [";
  for (size_t i = 0; i < m.DayFiles.size(); ++i) {
    const ManifestInfo::DayFile& d = m.DayFiles[i];
    // The comma comes before each entry but the first, so none trails the last one. The
    // std::string is needed because two char pointers cannot be added. With no entries the closing
    // bracket follows at once, giving [] on one line.
    s += std::string(i ? "," : "") + nl + "    {\"file\": " + q(d.strPath) + ", \"table\": " + q(m.strTable) +
         ", \"firstId\": " + std::to_string(d.nFirstId) + ", \"lastId\": " + std::to_string(d.nLastId) + "}";
  }
  s += std::string(m.DayFiles.empty() ? "" : nl) + (m.DayFiles.empty() ? "]," : "  ],") + nl;
  s += "  \"recordings\": [";
  for (size_t i = 0; i < m.Recordings.size(); ++i) {
    const ManifestRecording& r = m.Recordings[i];
    s += std::string(i ? "," : "") + nl + "    {\"file\": " + q(r.strPath) +
         ", \"firstFrame\": " + std::to_string(r.nFirstFrame) + ", \"lastFrame\": " + std::to_string(r.nLastFrame) +
         "}";
  }
  s += std::string(m.Recordings.empty() ? "" : nl) + (m.Recordings.empty() ? "]," : "  ],") + nl;
  // The key is left out altogether when there is no note.
  if (!m.strVideoNote.empty()) s += "  \"video\": " + q(m.strVideoNote) + "," + nl;
  s += "  \"files\": [";
  for (size_t i = 0; i < m.Files.size(); ++i) {
    const ManifestFile& f = m.Files[i];
    s += std::string(i ? "," : "") + nl + "    {\"name\": " + q(f.strName) + ", \"size\": " + std::to_string(f.nSize) +
         ", \"sha256\": " + JsonString(f.strSha256) + "}";
  }
  // This is the last member of the object, so no comma follows the bracket, unlike the lists
  // above.
  s += std::string(m.Files.empty() ? "" : nl) + (m.Files.empty() ? "]" : "  ]") + nl;
  s += "}\r\n";
  return s;
}

// The layout sha256sum reads: hash, two spaces, name. The line ends in a bare LF, as a CR would be
// taken as part of the file name.
std::string Sha256SumLine(const std::string& hash, const std::string& name) { return hash + "  " + name + "\n"; }
