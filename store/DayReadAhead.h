// Reading ahead for text finds across days: while a find is still on one day, workers on
// the process's thread pool look for the text in the whole tables of the days it will come
// to next, each on its own table object and connection, with the same find the scan uses
// (CTalDB::SearchText in chunks, the database picking the candidates). The find then takes
// the days in their order and uses each day's answer: the first record of the day whose
// text matches (last, backwards), or none. The earliest day with a hit wins, as in a scan
// day by day; the answers only spare the find the records that cannot match.
//
// Stop() ends every worker at its next chunk (about a millisecond) and waits until none holds
// a table; the find calls it when it ends, and a stop seen while waiting for an answer ends
// the wait and the find. An open that is running (a connect, the count of a day not opened
// before) cannot be interrupted: after a stop, Stop() does not wait for it, and that worker
// disconnects the day when its open returns, so that no connection of the stopped find is
// left idle. Workers take the days in order, so the day the find waits for is always being read
// or done.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "store/StopPoll.h"

class DayReadAhead {
 public:
  enum Outcome {
    kNone,     // no record of the day matches
    kFound,    // *pPos: the first (last) record that matches
    kUnknown,  // not read ahead, ended by Stop(), or the day could not be read: scan it as usual
    kStopped,  // the stop was seen while waiting: the find ends
  };
  struct Day {
    int Index = -1;  // entry of the day list
    std::string Path, Table;
  };

  DayReadAhead();
  ~DayReadAhead();  // Stop()
  DayReadAhead(const DayReadAhead&) = delete;
  DayReadAhead& operator=(const DayReadAhead&) = delete;

  // Workers the machine gives: one per processor but one, 2 to 8.
  static int DefaultWorkers();
  // Starts nWorkers workers on the process's thread pool over the days, in the order given;
  // false when none starts.
  bool Start(const std::vector<Day>& days, const std::string& field, const std::string& text, bool bForward,
             int nWorkers);
  bool Started() const { return m_state != nullptr; }
  // The answer for the day list entry, waiting for it; kUnknown for a day not in the list,
  // kStopped when the stop is seen meanwhile (the workers are then told to end, as by
  // Abort(true)).
  Outcome Result(int nIndex, StopPoll& stop, long* pPos);
  // Tells the workers to end at their next chunk; returns at once. bStopped: the find was
  // stopped, and its caller lets the workers' connections go once Stop() has returned
  // (CTalDB::CloseIdleConnectionsSoon()), so the workers give them back as they are.
  void Abort(bool bStopped = false);
  // Whether Abort(true) or a stop seen by Result() ended the workers (until Stop()).
  bool WasStopped() const;
  // Ends the workers and waits until none uses a table or connection any more; after a stop
  // (WasStopped()), not for workers in an open, which then close their connections themselves.
  void Stop();

  struct State;

 private:
  std::shared_ptr<State> m_state;
};
