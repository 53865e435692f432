// Texts of the export: SHA-256, CSV fields, JSON strings, names and the receipt.
#include <gtest/gtest.h>

#include "export/ExportText.h"
#include "core/TimeOps.h"

namespace {

// The lengths 0, 3, 56 and 1,000,000 bytes exercise the padding and the block handling. At 56
// bytes the end mark and the 8-byte length no longer fit: 56 + 1 + 8 = 65, one more than a 64-byte
// block.
TEST(ExportTextTest, Sha256OfKnownMessages) {
  struct {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: padding spills a block
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // A failure prints the length, since the text itself may be a million characters long.
  for (const auto& c : cases) EXPECT_EQ(c.hex, Sha256Hex(c.text)) << c.text.size();
  // Fed in uneven pieces, the same digest.
  Sha256 h;
  const std::string m = cases[2].text;
  // Steps of 7 through 56 bytes make eight calls, so the hash must keep a partly filled block
  // between calls. The min keeps a shorter last piece from reading past the end of m.
  for (size_t i = 0; i < m.size(); i += 7) h.Add(m.data() + i, std::min<size_t>(7, m.size() - i));
  EXPECT_EQ(cases[2].hex, h.Hex());
}

// A comma, a quote, a CR or an LF puts the field in quotes, and inner quotes are doubled. A tab or
// an empty field needs no quotes.
TEST(ExportTextTest, CsvFieldsFollowRfc4180) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lf\nonly", "\"lf\nonly\""},
      {"tab\tstays", "tab\tstays"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, CsvField(c.in)) << c.in;
  // The empty last field still gets its comma before the CRLF, so the number of columns stays the
  // same.
  EXPECT_EQ("1,\"a,b\",\r\n", CsvLine({"1", "a,b", ""}));
}

TEST(ExportTextTest, JsonStringsEscapeWhatTheyMust) {
  EXPECT_EQ("\"a\\\"b\\\\c\\n\\r\\t\\u0001\"", JsonString("a\"b\\c\n\r\t\x01"));
  // UTF-8 bytes pass through unchanged.
  EXPECT_EQ("\"\xC3\xA9\"", JsonString("\xC3\xA9"));
}

TEST(ExportTextTest, NamesOfFoldersAndFiles) {
  // The 450 ms appear in neither name, so two exports from the same second can collide; UniqueName
  // resolves that.
  const SYSTEMTIME t = ts::MakeTime(2024, 6, 2, 9, 5, 7, 450);
  EXPECT_EQ("20240602_090507_POS03_CAM12", EvidenceFolderName(t, 3, 12));
  EXPECT_EQ("search_20240602_090507.csv", CsvFileName(t));
  std::vector<std::string> taken;
  // Captures taken by reference, so assigning a new list below changes what counts as existing.
  auto exists = [&](const std::string& n) { return std::find(taken.begin(), taken.end(), n) != taken.end(); };
  EXPECT_EQ("x", UniqueName("x", "", exists));
  taken = {"x"};
  EXPECT_EQ("x_2", UniqueName("x", "", exists));
  taken = {"x.csv", "x_2.csv"};
  // The number goes before the extension and starts at 2 for the first collision.
  EXPECT_EQ("x_3.csv", UniqueName("x", ".csv", exists));
  // When no name is ever free, the search must give up with an empty string instead of looping
  // forever.
  EXPECT_EQ("", UniqueName("x", "", [](const std::string&) { return true; }));
}

TEST(ExportTextTest, ReceiptHasHeaderAndOneLinePerRecord) {
  ExportSpan s;
  ExportRecord a, b;
  a.Time = ts::MakeTime(2024, 6, 2, 23, 59, 59, 5);
  a.strContent = "START";
  b.Time = ts::MakeTime(2024, 6, 3, 0, 0, 1, 120);
  // Tabs separate the receipt's columns and CRLF ends a record, so inside the content they must
  // become blanks: the tab turns into one, the CRLF into two.
  b.strContent = "Coffee\t2.50\r\nx";
  // The note is converted to UTF-8 to match the byte order mark at the start: E9 becomes C3 A9.
  b.strNote = "n\xE9";  // ANSI e-acute
  s.Records = {a, b};
  s.nSelected = 1;
  ReceiptHeader h{"POS 1", "Cam 1", 1};
  const std::string t = ReceiptText(h, s);
  EXPECT_EQ(std::string("\xEF\xBB\xBF") +
                "Register: POS 1\r\nCamera: Cam 1\r\nFirst: 2024-06-02 23:59:59.005\r\nLast: 2024-06-03 00:00:01.120\r\n"
                "Time line: 1\r\n\r\n"
                "2024-06-02 23:59:59.005\tSTART\r\n"
                "2024-06-03 00:00:01.120\tCoffee 2.50  x\tn\xC3\xA9\r\n",
            t);
  h.nTimeline = 0;
  EXPECT_EQ(std::string::npos, ReceiptText(h, s).find("Time line"));
}

TEST(ExportTextTest, ManifestListsFilesAndSources) {
  ManifestInfo m;
  m.strVersion = "1.0";
  m.ExportedUtc = ts::MakeTime(2024, 6, 3, 8, 0, 0);
  m.nRegister = 1;
  m.strRegister = "POS \"A\"";
  // The backslashes of the path must come out doubled in the JSON text.
  m.DayFiles.push_back({"C:\\db\\pos20240602.mdb", 10, 12});
  m.Files.push_back({"receipt.txt", 42, std::string(64, 'a')});
  m.strVideoNote = "no recorded video during the transaction";
  const std::string j = ManifestJson(m);
  // The time is written as given with a Z after it, so the caller has to supply UTC.
  EXPECT_NE(std::string::npos, j.find("\"exported\": \"2024-06-03T08:00:00Z\""));
  EXPECT_NE(std::string::npos, j.find("\"name\": \"POS \\\"A\\\"\""));
  EXPECT_NE(std::string::npos, j.find("\"file\": \"C:\\\\db\\\\pos20240602.mdb\", \"table\": \"\", \"firstId\": 10, \"lastId\": 12"));
  EXPECT_NE(std::string::npos, j.find("{\"name\": \"receipt.txt\", \"size\": 42, \"sha256\": \"" + std::string(64, 'a') + "\"}"));
  EXPECT_NE(std::string::npos, j.find("\"video\": \"no recorded video during the transaction\""));
  // An empty list is still written, so a reader finds the key in either case.
  EXPECT_NE(std::string::npos, j.find("\"recordings\": [],"));
  // Two blanks and a bare LF, the line format that sha256sum reads.
  EXPECT_EQ("abc  manifest.json\n", Sha256SumLine("abc", "manifest.json"));
}

}  // namespace
