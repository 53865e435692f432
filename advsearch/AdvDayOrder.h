// Pure: the order in which a search that runs several day files at once publishes its
// results. Each day's queries end in the day's own order; a day's results are published
// only after every earlier day is done, so the store receives them in day and hour order
// whatever order the days end in. No windows and no database here.
#pragma once
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

// Day files searched at once: the processors, at least one and at most four (more
// connections at once gain nothing on the driver).
inline int AdvSearchLanes(int nProcessors) { return nProcessors < 1 ? 1 : (nProcessors > 4 ? 4 : nProcessors); }

template <class T>
class AdvDayOrder {
 public:
  // Holds only the days from the first open one to the last one touched (a bounded number
  // when days start through MayStart), however long the period.
  explicit AdvDayOrder(long long nDays = 0) : m_nDays(nDays > 0 ? nDays : 0) {}

  long long Days() const { return m_nDays; }
  // A result of day d; a day's results come in the day's own order.
  void Add(long long d, T item) { Slot(d).items.push_back(std::move(item)); }
  // Day d has no more results.
  void Finish(long long d) { Slot(d).bDone = true; }
  bool Finished(long long d) const {
    if (d < m_first) return true;
    const size_t i = static_cast<size_t>(d - m_first);
    return i < m_open.size() && m_open[i].bDone;
  }

  // Moves out every result that may be published now, in order: those of the finished days
  // before the first unfinished day, then those the first unfinished day has so far.
  std::vector<T> TakeReady() {
    std::vector<T> out;
    while (!m_open.empty()) {
      for (T& t : m_open.front().items) out.push_back(std::move(t));
      m_open.front().items.clear();
      if (!m_open.front().bDone) break;
      m_open.pop_front();
      ++m_first;
    }
    return out;
  }
  // The first day whose results are not all taken yet (Days() when all are).
  long long FirstOpenDay() const { return m_first < m_nDays ? m_first : m_nDays; }
  // Whether day d may start while at most nAhead days from the first open day run or wait:
  // the results held back stay bounded.
  bool MayStart(long long d, int nAhead) const { return d < m_first + nAhead; }
  // Results not taken yet.
  size_t Held() const {
    size_t n = 0;
    for (const DaySlot& s : m_open) n += s.items.size();
    return n;
  }
  // Moves out every result not taken yet, in order (a stopped search frees them).
  std::vector<T> TakeAll() {
    std::vector<T> out;
    for (DaySlot& s : m_open) {
      for (T& t : s.items) out.push_back(std::move(t));
      s.items.clear();
    }
    return out;
  }

 private:
  struct DaySlot {
    std::vector<T> items;
    bool bDone = false;
  };
  DaySlot& Slot(long long d) {
    const size_t i = static_cast<size_t>(d - m_first);
    while (m_open.size() <= i) m_open.emplace_back();
    return m_open[i];
  }
  long long m_nDays;
  long long m_first = 0;
  std::deque<DaySlot> m_open;  // days m_first, m_first + 1, ...
};
