// POS and monitor day databases of the sample installation.
//
// Register tables hold receipts: a transaction start line, item lines, a total, payment
// lines and a stop line, or a void line instead of total, payment and stop. Lines come
// in arrival order (ID), several in one second with increasing TIME_MS; on the day the
// clock goes back the repeated hour is written a second time on timeline 1.
#include <cstdarg>
#include <cstdio>

#include <algorithm>

#include "core/TimeOps.h"
#include "tools/gen/GenRandom.h"
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"

namespace tsgen {

// Shared by the register tables and DATA_MONITOR. The table name is put in front of it, and the
// insert in WriteLineTable names the same columns, so a change here needs one there.
const char kLineColumns[] =
    "(ID INTEGER PRIMARY KEY, TIME DATETIME, TIME_MS SMALLINT, DST SMALLINT, EVENT INTEGER, DEVICE INTEGER, "
    "CAMERA INTEGER, CONTENT VARCHAR(255), NOTE VARCHAR(255), COLORKEY01_32 INTEGER)";

namespace {

const long long kSecMs = 1000;
const long long kMinMs = 60 * kSecMs;
const long long kHourMs = 60 * kMinMs;
// The POS file gets this many register tables however many cameras are set. CheckOptions uses it
// as the upper limit too, but its message spells out 64.
const int kMaxRegisters = 64;
const int kRowsPerInsert = 200;

// Stream numbers of GenStreamSeed (one per table kind).
const int kStreamMonitor = 1;
// The camera index is added to this, giving 100 to 163, which stays clear of the monitor stream.
const int kStreamRegister = 100;

// The result is cut at 511 characters, so quoted texts of open length are appended outside it. A
// std::string argument has to be passed as c_str(), because it goes through varargs.
std::string Fmt(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// The sign is written separately because integer division would lose it for small amounts: -5
// cents gives 0 whole units but must read "-0.05".
std::string Money(long long cents) {
  const long long a = cents < 0 ? -cents : cents;
  return Fmt("%s%lld.%02lld", cents < 0 ? "-" : "", a / 100, a % 100);
}

struct Article {
  const char* name;
  int cents;
};

// Names have to fit the 18 columns of the item line and must not contain a keyword text, or Emit
// would colour the item. Adding an entry changes the range of the article draw and with it the
// generated receipts.
const Article kArticles[] = {
    {"MILK 1L", 99},          {"BREAD WHOLEMEAL", 249}, {"COFFEE 250G", 449},   {"BUTTER 250G", 219},
    {"APPLES 1KG", 299},      {"BANANAS", 179},         {"EGGS 10", 289},       {"CHEESE SLICES", 199},
    {"ORANGE JUICE 1L", 189}, {"COLA 1.5L", 149},       {"WATER 6X1.5L", 329},  {"CHOCOLATE BAR", 89},
    {"CRISPS PAPRIKA", 139},  {"TOOTHPASTE", 199},      {"SHAMPOO", 349},       {"NEWSPAPER", 250},
    {"CIGARETTES", 790},      {"BATTERIES AA 4", 499},  {"PASTA 500G", 109},    {"TOMATOES 500G", 229},
    {"YOGHURT", 59},          {"RICE 1KG", 189},        {"TEA 20 BAGS", 159},   {"WINDSCREEN WASH", 399},
    {"KID'S JUICE 0.2L", 79},
};
const int kArticleCount = sizeof kArticles / sizeof kArticles[0];

// Texts and colours are matched by position and the count is written by hand, so the three change
// together.
const char* const kKeywordTexts[] = {"TOTAL", "VOID", "CASH", "CARD", "CHANGE", "DISCOUNT"};
const COLORREF kKeywordColours[] = {RGB(192, 0, 0),  RGB(255, 0, 255), RGB(0, 128, 0),
                                    RGB(0, 0, 255), RGB(0, 128, 128), RGB(255, 128, 0)};
const int kKeywordCount = 6;

// The position in this array is written to TABLE_EVENT as the event number, so the order must
// follow the kEv values.
const char* const kEventNames[] = {"Transaction Start", "Transaction Stop", "Transaction Void", "Item",
                                   "Total",             "Payment",          "Drawer",           "Clerk",
                                   "Motion",            "Alarm",            "System"};

// Appends lines in arrival order; each line is at least 1 ms after the one before.
class LineSink {
 public:
  // The options and keywords are held by reference and the output by pointer, so all three must
  // outlive the sink. A temporary keyword list would dangle.
  LineSink(const GenOptions& opt, const SYSTEMTIME& day, int device, int camera,
           const std::vector<GenKeyword>& keywords, std::vector<GenPosLine>* pOut)
      : m_opt(opt), m_day(day), m_device(device), m_camera(camera), m_keywords(keywords), m_out(pOut) {}

  // Times are milliseconds elapsed since the start of the day, not clock time, so they keep rising
  // through a repeated hour. The return value is the time really used, which may be later than the
  // one asked for; callers continue from it.
  long long Emit(long long elapsed, int event, const std::string& content, const std::string& note = "",
                 int device = 0) {
    // A request at or before the last line is moved up: after a line at 5000, another 5000 becomes
    // 5001. Since m_last starts at -1, the first line may lie at 0.
    if (elapsed <= m_last) elapsed = m_last + 1;
    m_last = elapsed;
    GenPosLine l;
    // IDs count from 1 by the size of the output, so the vector must start empty and be filled by
    // this sink alone.
    l.nId = static_cast<int>(m_out->size()) + 1;
    LocalTimeOf(m_opt, m_day, elapsed, &l.time, &l.nTimeline);
    l.nEvent = event;
    // Device 0 stands for the sink's own device and camera; another number replaces both.
    l.nDevice = device ? device : m_device;
    l.nCamera = device ? device : m_camera;
    l.content = content;
    l.note = note;
    // Each keyword of the line's device found anywhere in the text sets one bit, so a line can
    // carry several. Key 7, the first of device 2, sets bit 6, which adds 64.
    for (const GenKeyword& k : m_keywords) {
      if (k.nDevice == l.nDevice && content.find(k.keyword) != std::string::npos)
        l.nColorKey |= static_cast<int>(1u << (k.nKey - 1));
    }
    m_out->push_back(l);
    return elapsed;
  }
  long long Last() const { return m_last; }

 private:
  const GenOptions& m_opt;
  SYSTEMTIME m_day;
  int m_device, m_camera;
  const std::vector<GenKeyword>& m_keywords;
  std::vector<GenPosLine>* m_out;
  long long m_last = -1;
};

// Elapsed milliseconds of a local time of day (its first occurrence).
long long ElapsedOfLocal(const GenOptions& opt, const SYSTEMTIME& day, long long localMs) {
  // On a forward day 03:30 is 2.5 hours elapsed, and a time in the skipped hour lands on the
  // change itself, at 2 hours. On a backward day 02:30 means the first pass, while 03:00 is
  // already 4 hours elapsed.
  switch (ClockChangeOn(opt, day)) {
    case kClockForward: return localMs >= 3 * kHourMs ? localMs - kHourMs : std::min(localMs, 2 * kHourMs);
    case kClockBack: return localMs >= 3 * kHourMs ? localMs + kHourMs : localMs;
    default: return localMs;
  }
}

// A duration of the day profile: at 1 the pace of a shop counter; below 1 a busier day
// that fits more lines into the same hours (the random draws stay the same).
long long Pace(long long ms, double pace) {
  // A shortened delay stays at least 1 ms: 400 ms at pace 0.25 becomes 100, and 2 ms becomes 1
  // instead of 0.
  return pace >= 1.0 ? ms : std::max<long long>(1, static_cast<long long>(static_cast<double>(ms) * pace));
}

// One receipt from `start`; returns the time of its last line.
long long EmitReceipt(GenRng& rng, LineSink& sink, long long start, int trx, int reg, int clerk, double pace) {
  long long t = sink.Emit(start, kEvStart, Fmt("START TRX %04d  REG %02d  CLERK %02d", trx, reg, clerk));
  t += Pace(rng.Range(2 * kSecMs, 8 * kSecMs), pace);
  const int nItems = static_cast<int>(rng.Range(1, 9));
  const bool bVoid = rng.Chance(6);
  long long total = 0;
  for (int i = 0; i < nItems; ++i) {
    const Article& a = kArticles[rng.Range(0, kArticleCount - 1)];
    const int qty = rng.Chance(15) ? static_cast<int>(rng.Range(2, 4)) : 1;
    // The fields add up to 31 characters (18 + 2 + 2 + 9), as do the 20 + 11 of the total and
    // payment lines, so the amounts end in the same column.
    t = sink.Emit(t, kEvItem, Fmt("%-18s%2d x%9s", a.name, qty, Money(1LL * a.cents * qty).c_str()));
    total += 1LL * a.cents * qty;
    // Scanner bursts put several lines into one second.
    t += Pace(rng.Chance(35) ? rng.Range(60, 400) : rng.Range(1 * kSecMs, 6 * kSecMs), pace);
  }
  // The early return comes before the discount, so a voided receipt shows the plain sum of its
  // items.
  if (bVoid) {
    return sink.Emit(t + Pace(rng.Range(3 * kSecMs, 15 * kSecMs), pace), kEvVoid, Fmt("VOID TRX %04d  %s", trx, Money(total).c_str()),
                     Fmt("supervisor %02d", static_cast<int>(rng.Range(1, 3))));
  }
  // The tenth is rounded down: 1299 cents give a discount of 129 and leave 1170 to pay.
  if (total >= 1000 && rng.Chance(10)) {
    const long long d = total / 10;
    t = sink.Emit(t, kEvItem, Fmt("%-20s%11s", "DISCOUNT 10%", Money(-d).c_str()));
    total -= d;
    t += Pace(rng.Range(500, 3 * kSecMs), pace);
  }
  t = sink.Emit(t, kEvTotal, Fmt("%-20s%11s", "TOTAL", Money(total).c_str()));
  t += Pace(rng.Range(4 * kSecMs, 20 * kSecMs), pace);
  if (rng.Chance(60)) {
    // The customer hands over the next multiple of the step strictly above the total, so the
    // change is never zero. For 12.34 the step is 10.00, giving 20.00 and 7.66 back; an exact 5.00
    // is paid with 10.00.
    const long long step = total < 1000 ? 500 : (total < 2000 ? 1000 : 5000);
    const long long given = (total / step + 1) * step;
    t = sink.Emit(t, kEvPayment, Fmt("%-20s%11s", "CASH", Money(given).c_str()));
    t = sink.Emit(t + Pace(rng.Range(80, 500), pace), kEvPayment, Fmt("%-20s%11s", "CHANGE", Money(given - total).c_str()));
    t = sink.Emit(t + Pace(rng.Range(100, 700), pace), kEvDrawer, "DRAWER OPEN");
  } else {
    t = sink.Emit(t, kEvPayment, Fmt("%-20s%11s", "CARD", Money(total).c_str()));
    t = sink.Emit(t + Pace(rng.Range(1500, 4 * kSecMs), pace), kEvPayment,
                  Fmt("CARD NO ************%04d", static_cast<int>(rng.Range(0, 9999))), "approved");
  }
  return sink.Emit(t + Pace(rng.Range(100, 2 * kSecMs), pace), kEvStop, Fmt("END TRX %04d", trx));
}

// Creates each parent folder in turn, skipping the separator after a drive colon. The results of
// the single calls are ignored because an existing folder also makes them fail; the attribute
// check at the end decides.
bool MakeDirs(const std::string& dir) {
  for (size_t i = 0; i < dir.size(); ++i) {
    if ((dir[i] == '\\' || dir[i] == '/') && i > 0 && dir[i - 1] != ':') CreateDirectoryA(dir.substr(0, i).c_str(), nullptr);
  }
  CreateDirectoryA(dir.c_str(), nullptr);
  const DWORD a = GetFileAttributesA(dir.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty path stays empty, since a lone backslash would turn a relative path into the root of
// the drive.
std::string WithSlash(const std::string& s) {
  if (s.empty() || s.back() == '\\' || s.back() == '/') return s;
  return s + "\\";
}

// With no lines the table and its index are still created and the insert loop does not run.
bool WriteLineTable(SqliteFile& f, const std::string& table, const std::vector<GenPosLine>& lines) {
  if (!f.Exec("CREATE TABLE [" + table + "] " + kLineColumns)) return false;
  if (!f.Exec("CREATE INDEX [IX_" + table + "_TIME] ON [" + table + "] (TIME)")) return false;
  const std::string head = "INSERT INTO [" + table +
                           "] (ID, TIME, TIME_MS, DST, EVENT, DEVICE, CAMERA, CONTENT, NOTE, COLORKEY01_32) VALUES ";
  std::string sql;
  for (size_t i = 0; i < lines.size(); ++i) {
    const GenPosLine& l = lines[i];
    // An empty statement marks the start of a batch and gets the column head; later rows get a
    // comma.
    sql += sql.empty() ? head : ",";
    sql += Fmt("(%d,'%04d-%02d-%02d %02d:%02d:%02d',%d,%d,%d,%d,%d,", l.nId, l.time.wYear, l.time.wMonth, l.time.wDay,
               l.time.wHour, l.time.wMinute, l.time.wSecond, l.time.wMilliseconds, l.nTimeline, l.nEvent, l.nDevice,
               l.nCamera);
    sql += SqlQuote(l.content) + "," + SqlQuote(l.note) + Fmt(",%d)", l.nColorKey);
    // The second condition sends the last, partly filled batch: 450 lines go out as 200, 200 and
    // 50.
    if ((i + 1) % kRowsPerInsert == 0 || i + 1 == lines.size()) {
      if (!f.Exec(sql)) return false;
      sql.clear();
    }
  }
  return true;
}

bool WritePosFile(const GenOptions& opt, const SYSTEMTIME& day, const std::string& path, std::string* pError) {
  SqliteFile f;
  // All tables are written in one transaction. From here on ok carries the first failure along,
  // and the && chains then skip the remaining statements and the commit.
  bool ok = f.Create(path) && f.Begin();
  for (int c = 0; ok && c < kMaxRegisters; ++c) {
    std::vector<GenPosLine> lines;
    // Tables beyond the camera count stay empty, as do those of registers without lines on this
    // day.
    if (c < opt.nCameras) lines = GenRegisterLines(opt, day, c);
    ok = WriteLineTable(f, Fmt("DATA_REGISTER%.2d", c + 1), lines);
  }
  ok = ok && f.Exec("CREATE TABLE TABLE_EVENT (EVENT INTEGER, EVENT_TYPE VARCHAR(50))") &&
       f.Exec("CREATE TABLE TABLE_DEVICE (DEVICE INTEGER, DEVICE_TYPE VARCHAR(50))") &&
       f.Exec("CREATE TABLE TABLE_KEYWORD (KEYNO INTEGER, KEYORDER INTEGER, KEYWORD TEXT, COLOR INTEGER, DEVICE INTEGER)");
  std::string sql = "INSERT INTO TABLE_EVENT (EVENT, EVENT_TYPE) VALUES ";
  for (int e = 0; e < static_cast<int>(sizeof kEventNames / sizeof kEventNames[0]); ++e)
    sql += Fmt("%s(%d,", e ? "," : "", e) + SqlQuote(kEventNames[e]) + ")";
  ok = ok && f.Exec(sql);
  sql = "INSERT INTO TABLE_DEVICE (DEVICE, DEVICE_TYPE) VALUES ";
  for (int d = 1; d <= opt.nCameras; ++d) sql += Fmt("%s(%d,'POS %02d')", d > 1 ? "," : "", d, d);
  ok = ok && f.Exec(sql);
  const std::vector<GenKeyword> keywords = GenKeywords(opt);
  sql = "INSERT INTO TABLE_KEYWORD (KEYNO, KEYORDER, KEYWORD, COLOR, DEVICE) VALUES ";
  for (size_t i = 0; i < keywords.size(); ++i) {
    const GenKeyword& k = keywords[i];
    // A COLORREF keeps red in the lowest byte, so RGB(192, 0, 0) is stored as 192 and RGB(0, 0,
    // 255) as 16711680.
    sql += Fmt("%s(%d,%d,", i ? "," : "", k.nKey, k.nOrder) + SqlQuote(k.keyword) +
           Fmt(",%d,%d)", static_cast<int>(k.colour), k.nDevice);
  }
  // An insert without a single row is not valid SQL, hence the test for an empty keyword list.
  ok = ok && (keywords.empty() || f.Exec(sql)) && f.Commit();
  if (!ok && pError) *pError = path + ": " + f.Error();
  f.Close();
  return ok;
}

bool WriteMonitorFile(const GenOptions& opt, const SYSTEMTIME& day, const std::string& path, std::string* pError) {
  SqliteFile f;
  const bool ok = f.Create(path) && f.Begin() && WriteLineTable(f, "DATA_MONITOR", GenMonitorLines(opt, day)) &&
                  f.Commit();
  if (!ok && pError) *pError = path + ": " + f.Error();
  f.Close();
  return ok;
}

// The first failing check gives the message. The order matters: both dates are known to be valid
// before they are compared or subtracted.
bool CheckOptions(const GenOptions& opt, std::string* pError) {
  const char* err = nullptr;
  if (opt.root.empty())
    err = "no installation folder given";
  else if (opt.nCameras < 1 || opt.nCameras > kMaxRegisters)
    err = "the number of cameras must be 1 to 64";
  else if (opt.nLinesPerDay < 1 || opt.nLinesPerDay > kMaxLinesPerDay)
    err = "the number of lines per day must be 1 to 1000000";
  else if (!ts::IsValidTime(ts::DateOf(opt.from)) || !ts::IsValidTime(ts::DateOf(opt.to)))
    err = "the period is not a valid date range";
  else if (ts::CompareDate(opt.from, opt.to) > 0)
    err = "the period ends before it begins";
  else if (ts::DayNumber(opt.to) - ts::DayNumber(opt.from) > 3660)
    err = "the period is longer than ten years";
  if (err && pError) *pError = err;
  return !err;
}

}  // namespace

std::string GenDayFilePath(const GenOptions& opt, const SYSTEMTIME& day, bool bMonitor) {
  // Mode 4 (local) finds the files beside the root; every mode finds them in DataBase\.
  const std::string dir = WithSlash(opt.root) + (opt.wDBMode == 4 ? "" : "DataBase\\");
  return dir + Fmt(bMonitor ? "sys%.4d%.2d%.2d.mdb" : "pos%.4d%.2d%.2d.mdb", day.wYear, day.wMonth, day.wDay);
}

std::vector<GenKeyword> GenKeywords(const GenOptions& opt) {
  // One set of keywords per device while the 32 key numbers last.
  std::vector<GenKeyword> r;
  // Six keywords per device fill 30 of the 32 keys with five devices; a sixth would need key 36.
  // Lines of registers 6 and up therefore carry no colour bits.
  for (int d = 1; d <= opt.nCameras && d * kKeywordCount <= 32; ++d) {
    for (int k = 0; k < kKeywordCount; ++k)
      r.push_back({(d - 1) * kKeywordCount + k + 1, k + 1, kKeywordTexts[k], kKeywordColours[k], d});
  }
  return r;
}

std::vector<GenPosLine> GenRegisterLines(const GenOptions& opt, const SYSTEMTIME& day, int camera) {
  std::vector<GenPosLine> out;
  if (camera < 0 || camera >= kMaxRegisters || opt.nLinesPerDay < 1 || !GenDayHasData(opt, day)) return out;
  // Register 1 serves a 24-hour counter; the others keep shop hours, the odd ones closed on Sundays.
  if (camera % 2 == 1 && WeekdayOf(day) == 0) return out;
  // The stream belongs to this register and day, so an added or removed draw shifts what follows
  // in this table but leaves the other tables alone.
  GenRng rng(GenStreamSeed(opt.seed, ts::DayNumber(day), kStreamRegister + camera));
  const long long len = DayLengthMs(opt, day);
  // Register 1 runs to the real length of the day rather than a fixed 24 hours, because a clock
  // change makes it an hour shorter or longer.
  long long open = 0, close = len;
  if (camera != 0) {
    // Opening times cycle through 07:00, 07:30 and 08:00, and closing is at 21:00 or 22:00. They
    // are local times and must be converted, since everything below counts elapsed time.
    open = ElapsedOfLocal(opt, day, 7 * kHourMs + (camera % 3) * 30 * kMinMs);
    close = ElapsedOfLocal(opt, day, 21 * kHourMs + (camera % 2) * kHourMs);
  }
  // The line count is a target, not an exact number: 1000 lines aim at 100 receipts, which the
  // next step varies between 90 and 110.
  long long nReceipts = std::max<long long>(1, opt.nLinesPerDay / 10);
  nReceipts = std::max<long long>(1, nReceipts * rng.Range(90, 110) / 100);
  // A receipt with the gap before it takes about 50 s at a counter's pace; more receipts
  // than fit into eight tenths of the opening hours make a busier day.
  const double pace = std::min(1.0, 0.8 * static_cast<double>(close - open) / (static_cast<double>(nReceipts) * 50 * kSecMs));
  const long long kReceiptRoom = Pace(5 * kMinMs, pace);  // longer than any receipt
  std::vector<long long> starts;
  for (long long i = 0; i < nReceipts; ++i) starts.push_back(rng.Range(open + kMinMs, close - kReceiptRoom - kMinMs));
  // On this day 3 to 4 hours elapsed is the second pass from 02:00 to 03:00, so the extra start
  // falls between 02:01 and 02:50 on timeline 1.
  if (camera == 0 && ClockChangeOn(opt, day) == kClockBack)
    starts.push_back(3 * kHourMs + rng.Range(kMinMs, 50 * kMinMs));  // inside the repeated hour
  if (camera == 0 && opt.recFrom.wYear) {
    // Recordings up to recTo: register 1 rings up a receipt three minutes before their end,
    // so that the last recording shows POS lines.
    SYSTEMTIME show = opt.recTo;
    ts::AddMilliseconds(show, -3 * kMinMs);
    // The comparison uses the shifted time: with recordings ending at 00:01 the receipt belongs to
    // the day before, at 23:58.
    if (ts::CompareDate(show, day) == 0) {
      const long long at = ElapsedOfLocal(opt, day, ((show.wHour * 60LL + show.wMinute) * 60 + show.wSecond) * kSecMs);
      if (at > open + kMinMs && at < close - kReceiptRoom) starts.push_back(at);
    }
  }
  // The sign-on below takes the first element as the earliest start, and the loop needs rising
  // times. The list is never empty, because at least one receipt is planned.
  std::sort(starts.begin(), starts.end());

  const std::vector<GenKeyword> keywords = GenKeywords(opt);
  LineSink sink(opt, day, camera + 1, camera + 1, keywords, &out);
  int clerk = static_cast<int>(rng.Range(1, 12));
  // The clerk signs on 1 to 10 minutes before the first receipt, but not before opening.
  sink.Emit(std::max(open, starts.front() - rng.Range(kMinMs, 10 * kMinMs)), kEvClerk,
            Fmt("CLERK %02d SIGN ON", clerk));
  int trx = 0;
  for (long long s : starts) {
    // A start that falls into the previous receipt is pushed behind its last line plus a short
    // gap, so receipts never overlap.
    long long t = std::max(s, sink.Last() + Pace(rng.Range(3 * kSecMs, 30 * kSecMs), pace));
    // A receipt starting later might run past closing time. The starts are sorted, so the rest are
    // dropped as well.
    if (t > close - kReceiptRoom) break;
    if (rng.Chance(3))
      t = sink.Emit(t, kEvDrawer, "NO SALE  DRAWER OPEN") + Pace(rng.Range(5 * kSecMs, 40 * kSecMs), pace);
    EmitReceipt(rng, sink, t, ++trx, camera + 1, clerk, pace);
  }
  // Capped at the last millisecond before closing, which keeps the sign-off of register 1 inside
  // the day.
  sink.Emit(std::min(close - 1, sink.Last() + rng.Range(kMinMs, 3 * kMinMs)), kEvClerk,
            Fmt("CLERK %02d SIGN OFF", clerk));
  return out;
}

std::vector<GenPosLine> GenMonitorLines(const GenOptions& opt, const SYSTEMTIME& day) {
  std::vector<GenPosLine> out;
  if (opt.nCameras < 1 || opt.nLinesPerDay < 1 || !GenDayHasData(opt, day)) return out;
  GenRng rng(GenStreamSeed(opt.seed, ts::DayNumber(day), kStreamMonitor));
  const long long len = DayLengthMs(opt, day);
  struct Ev {
    long long t;
    int event, camera;
    std::string text;
  };
  std::vector<Ev> evs;
  // The other events begin at one second or later, so this stays the first line of the day.
  evs.push_back({rng.Range(100, 900), kEvSystem, 1, "NEW DAY FILE"});
  const ClockChange cc = ClockChangeOn(opt, day);
  if (cc == kClockForward) evs.push_back({2 * kHourMs, kEvSystem, 1, "CLOCK SET FORWARD 02:00 -> 03:00"});
  if (cc == kClockBack) evs.push_back({3 * kHourMs, kEvSystem, 1, "CLOCK SET BACK 03:00 -> 02:00"});
  const int nMotion = std::max(2, opt.nLinesPerDay / 10);
  for (int i = 0; i < nMotion; ++i) {
    const int cam = static_cast<int>(rng.Range(1, opt.nCameras));
    // The end follows at most 90 seconds later, so the margin of three minutes keeps the pair
    // inside the day.
    const long long t = rng.Range(kSecMs, len - 3 * kMinMs);
    evs.push_back({t, kEvMotion, cam, Fmt("CAM %02d MOTION START", cam)});
    evs.push_back({t + rng.Range(3 * kSecMs, 90 * kSecMs), kEvMotion, cam, Fmt("CAM %02d MOTION END", cam)});
  }
  for (int i = 0, n = static_cast<int>(rng.Range(0, 2)); i < n; ++i) {
    const int input = static_cast<int>(rng.Range(1, 4));
    const long long t = rng.Range(kSecMs, len - 3 * kMinMs);
    // An input without a camera of its own is filed under the last one: with two cameras, input 4
    // goes to camera 2.
    evs.push_back({t, kEvAlarm, std::min(input, opt.nCameras), Fmt("ALARM INPUT %d ON", input)});
    evs.push_back({t + rng.Range(5 * kSecMs, 60 * kSecMs), kEvAlarm, std::min(input, opt.nCameras),
                   Fmt("ALARM INPUT %d OFF", input)});
  }
  // Emit would push an event that comes out of order up to the time of the last line, so the start
  // and end pairs must be merged by time first. Equal times keep the order in which they were
  // added.
  std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.t < b.t; });
  const std::vector<GenKeyword> noKeywords;
  LineSink sink(opt, day, 1, 1, noKeywords, &out);
  for (const Ev& e : evs) sink.Emit(e.t, e.event, e.text, "", e.camera);
  return out;
}

bool GenPosData(const GenOptions& opt, std::string* pError) {
  if (!CheckOptions(opt, pError)) return false;
  SYSTEMTIME day = ts::DateOf(opt.from);
  // The folder does not depend on the date, so the path of the first day serves for the whole
  // period.
  const std::string dir = GenDayFilePath(opt, day, false);
  if (!MakeDirs(dir.substr(0, dir.find_last_of('\\')))) {
    if (pError) *pError = "cannot create the folder " + dir.substr(0, dir.find_last_of('\\'));
    return false;
  }
  // The end date is included. The step sits in the loop head so that the continue for a day
  // without data still moves on.
  for (; ts::CompareDate(day, opt.to) <= 0; ts::AddDays(day, 1)) {
    const std::string pos = GenDayFilePath(opt, day, false), sys = GenDayFilePath(opt, day, true);
    if (!GenDayHasData(opt, day)) {
      DeleteFileA(pos.c_str());  // a day the recorder was off leaves no files, also from an earlier run
      DeleteFileA(sys.c_str());
      continue;
    }
    // The first failure ends the run, and the files of earlier days stay on disk.
    if (!WritePosFile(opt, day, pos, pError) || !WriteMonitorFile(opt, day, sys, pError)) return false;
  }
  return true;
}

}  // namespace tsgen
