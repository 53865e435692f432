// tsgen: writes a sample recorder installation.
//   tsgen <root> [--from YYYYMMDD] [--to YYYYMMDD] [--cameras N] [--seed S] [--mode M] [--small]
//         [--lines N] [--rec-hours H] [--clock-back YYYYMMDD]
//   tsgen --builtin <folder>     writes only the library's built-in bitmaps (res/builtin)
// Without a period the last 14 days up to today are written.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/TimeOps.h"
#include "tools/gen/Generator.h"

namespace {

// 20240315 splits into 2024, 3 and 15. Checking for exactly eight digits first keeps signs and
// blanks out and atoi within int range. *pOut is written only on success.
bool ParseDate(const char* s, SYSTEMTIME* pOut) {
  if (!s || strlen(s) != 8 || strspn(s, "0123456789") != 8) return false;
  const int v = atoi(s);
  SYSTEMTIME t = ts::MakeTime(v / 10000, v / 100 % 100, v % 100);
  if (!ts::IsValidTime(t)) return false;
  *pOut = t;
  return true;
}

// The whole text must be a number, so "12x" and "" fail. strtoll clamps on overflow, and the
// callers' limits lie far inside long long, so an oversized number fails the range check too.
bool ParseInt(const char* s, long long lo, long long hi, long long* pOut) {
  if (!s || !*s) return false;
  char* end = nullptr;
  const long long v = strtoll(s, &end, 10);
  if (*end || v < lo || v > hi) return false;
  *pOut = v;
  return true;
}

// A Unix path given under Wine becomes the Windows path of the same folder.
std::string WindowsPath(const std::string& p) {
  typedef wchar_t*(__cdecl * PFN)(const char*);
  static PFN pfn = reinterpret_cast<PFN>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name"));
  std::string r = p;
  // Only a path starting with '/' is converted, and only where Wine's export exists; other paths
  // just get their trailing separator.
  if (!p.empty() && p[0] == '/' && pfn) {
    if (wchar_t* w = pfn(p.c_str())) {
      char buf[MAX_PATH * 2] = {};
      WideCharToMultiByte(CP_ACP, 0, w, -1, buf, sizeof buf, nullptr, nullptr);
      // The name comes from the process heap and is freed there once copied.
      HeapFree(GetProcessHeap(), 0, w);
      r = buf;
    }
  }
  // GenOptions::root is expected to end in a separator. An empty path stays empty, so main can
  // still tell that no folder was given.
  if (!r.empty() && r.back() != '\\' && r.back() != '/') r += '\\';
  return r;
}

int Usage(const char* msg) {
  fprintf(stderr, "tsgen: %s\n", msg);
  fprintf(stderr,
          "usage: tsgen <root> [--from YYYYMMDD] [--to YYYYMMDD] [--cameras N] [--seed S] [--mode M] [--small]"
          " [--lines N] [--rec-hours H] [--clock-back YYYYMMDD]\n");
  return 1;
}

// run returns false on failure and puts the reason in the string; main prints it after name.
struct Step {
  const char* name;
  bool (*run)(const tsgen::GenOptions&, std::string*);
};

// Every part of the installation, in the order they are written.
bool GenRecordingsAndIndex(const tsgen::GenOptions& opt, std::string* pError) {
  // The index is built from the list GenRecordings fills, which may include entries without a
  // file. When the recordings fail, no index is written.
  std::vector<tsgen::GenRecording> recs;
  return tsgen::GenRecordings(opt, &recs, pError) && tsgen::GenRecordingIndex(opt, recs, pError);
}

// main runs these from top to bottom and stops at the first failure, without removing what earlier
// steps wrote.
const Step kSteps[] = {
    {"POS data", tsgen::GenPosData},
    {"users", tsgen::GenUsers},
    {"INI files and skin", tsgen::GenIniFiles},
    {"recordings", GenRecordingsAndIndex},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--builtin") {
    std::string err;
    if (!tsgen::GenBuiltInBitmaps(WindowsPath(argv[2]), &err)) {
      fprintf(stderr, "tsgen: %s\n", err.c_str());
      return 1;
    }
    return 0;
  }
  tsgen::GenOptions opt;
  bool bFrom = false, bTo = false;
  int recHours = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    long long n = 0;
    if (a == "--small") {
      opt.bSmall = true;
      opt.nLinesPerDay = 80;
    } else if (a == "--from" || a == "--to") {
      if (!ParseDate(v, a == "--from" ? &opt.from : &opt.to)) return Usage(("bad date for " + a).c_str());
      (a == "--from" ? bFrom : bTo) = true;
      ++i;
    } else if (a == "--cameras") {
      if (!ParseInt(v, 1, 64, &n)) return Usage("--cameras takes 1 to 64");
      opt.nCameras = static_cast<int>(n);
      ++i;
    } else if (a == "--seed") {
      if (!ParseInt(v, 0, 0xFFFFFFFFLL, &n)) return Usage("--seed takes 0 to 4294967295");
      opt.seed = static_cast<unsigned>(n);
      ++i;
    } else if (a == "--mode") {
      if (!ParseInt(v, 0, 65535, &n)) return Usage("--mode takes a database mode number");
      opt.wDBMode = static_cast<WORD>(n);
      ++i;
    } else if (a == "--lines") {
      if (!ParseInt(v, 1, tsgen::kMaxLinesPerDay, &n)) return Usage("--lines takes 1 to 1000000");
      opt.nLinesPerDay = static_cast<int>(n);
      ++i;
    } else if (a == "--rec-hours") {
      // Recordings only for the last N hours up to now, in one continuous run.
      if (!ParseInt(v, 1, 240, &n)) return Usage("--rec-hours takes 1 to 240");
      recHours = static_cast<int>(n);
      ++i;
    } else if (a == "--clock-back") {
      // A day on which the clock goes back 03:00 -> 02:00 besides the calendar's own.
      if (!ParseDate(v, &opt.clockBack)) return Usage("bad date for --clock-back");
      ++i;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else if (opt.root.empty()) {
      opt.root = WindowsPath(a);
    } else {
      return Usage("more than one installation folder given");
    }
  }
  if (opt.root.empty()) return Usage("no installation folder given");
  if (!bTo) {
    GetLocalTime(&opt.to);
    opt.to = ts::DateOf(opt.to);
  }
  if (!bFrom) {
    opt.from = opt.to;
    ts::AddDays(opt.from, -13);
  }
  if (recHours > 0) {
    GetLocalTime(&opt.recTo);
    opt.recFrom = opt.recTo;
    ts::AddMilliseconds(opt.recFrom, -3600000LL * recHours);
  }
  for (const Step& s : kSteps) {
    std::string err;
    if (!s.run(opt, &err)) {
      fprintf(stderr, "tsgen: %s: %s\n", s.name, err.c_str());
      return 1;
    }
  }
  printf("tsgen: installation written to %s\n", opt.root.c_str());
  return 0;
}
