// Generator benchmark: a month of POS data (4 registers, 400 lines a day) written by
// GenPosData against a plain writer that puts the same register rows into one file, one
// INSERT per row inside a single transaction.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/TimeOps.h"
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"

#include "bench/support/BenchSupport.h"

namespace {

using bench::ExeDir;
using bench::Now;



// Same register rows, one statement per row; returns the rows written or -1.
long PlainWrite(const tsgen::GenOptions& opt, const std::string& path) {
  tsgen::SqliteFile f;
  if (!f.Create(path) || !f.Begin()) return -1;
  if (!f.Exec("CREATE TABLE DATA_REGISTER01 (ID INTEGER, TIME DATETIME, TIME_MS SMALLINT, DST SMALLINT, EVENT INTEGER, "
              "DEVICE INTEGER, CAMERA INTEGER, CONTENT VARCHAR(255), NOTE VARCHAR(255), COLORKEY01_32 INTEGER)"))
    return -1;
  long n = 0;
  for (SYSTEMTIME d = opt.from; ts::CompareDate(d, opt.to) <= 0; ts::AddDays(d, 1)) {
    for (int c = 0; c < opt.nCameras; ++c) {
      for (const tsgen::GenPosLine& l : tsgen::GenRegisterLines(opt, d, c)) {
        char head[160];
        snprintf(head, sizeof head, "INSERT INTO DATA_REGISTER01 VALUES (%ld,'%04d-%02d-%02d %02d:%02d:%02d',%d,%d,%d,%d,%d,",
                 ++n, l.time.wYear, l.time.wMonth, l.time.wDay, l.time.wHour, l.time.wMinute, l.time.wSecond,
                 l.time.wMilliseconds, l.nTimeline, l.nEvent, l.nDevice, l.nCamera);
        if (!f.Exec(head + tsgen::SqlQuote(l.content) + "," + tsgen::SqlQuote(l.note) + "," +
                    std::to_string(l.nColorKey) + ")"))
          return -1;
      }
    }
  }
  return f.Commit() ? n : -1;
}

}  // namespace

int main() {
  tsgen::GenOptions opt;
  opt.root = ExeDir() + "gen_bench\\";
  opt.from = ts::MakeTime(2024, 10, 1);
  opt.to = ts::MakeTime(2024, 10, 31);
  opt.nCameras = 4;
  opt.nLinesPerDay = 400;
  double gen = 1e9, plain = 1e9;
  long rows = 0;
  for (int round = 0; round < 3; ++round) {  // best of three, alternating
    std::string err;
    double t0 = Now();
    if (!tsgen::GenPosData(opt, &err)) {
      fprintf(stderr, "GenPosData failed: %s\n", err.c_str());
      return 1;
    }
    const double g = Now() - t0;
    t0 = Now();
    rows = PlainWrite(opt, ExeDir() + "gen_bench_plain.mdb");
    const double p = Now() - t0;
    if (rows < 0) {
      fprintf(stderr, "plain writer failed\n");
      return 1;
    }
    gen = g < gen ? g : gen;
    plain = p < plain ? p : plain;
  }
  printf("GenPosData   : October 2024, 4 registers, 400 lines/day: %.3f s (all files, 64 tables each)\n", gen);
  printf("plain writer : the same %ld register rows, one INSERT each, one file: %.3f s\n", rows, plain);
  printf("ratio GenPosData / plain = %.2f\n", gen / plain);
  return 0;
}
