// Pure: the order in which a search that runs several day files at once publishes its
// results. Each day's queries end in the day's own order; a day's results are published
// only after every earlier day is done, so the store receives them in day and hour order
// whatever order the days end in. No windows and no database here.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

// Day files searched at once: the processors, at least one and at most four (more
// connections at once gain nothing on the driver).
inline int AdvSearchLanes(int nProcessors) { return nProcessors < 1 ? 1 : (nProcessors > 4 ? 4 : nProcessors); }

template <class T>
class AdvDayOrder {
 public:
  explicit AdvDayOrder(int nDays) : m_held(nDays > 0 ? nDays : 0), m_done(m_held.size(), false) {}

  int Days() const { return static_cast<int>(m_held.size()); }
  // A result of day d; a day's results come in the day's own order.
  void Add(int d, T item) { m_held[d].push_back(std::move(item)); }
  // Day d has no more results.
  void Finish(int d) { m_done[d] = true; }
  bool Finished(int d) const { return m_done[d]; }

  // Moves out every result that may be published now, in order: those of the finished days
  // before the first unfinished day, then those the first unfinished day has so far.
  std::vector<T> TakeReady() {
    std::vector<T> out;
    while (m_first < Days()) {
      for (T& t : m_held[m_first]) out.push_back(std::move(t));
      m_held[m_first].clear();
      if (!m_done[m_first]) break;
      ++m_first;
    }
    return out;
  }
  // The first day whose results are not all taken yet (Days() when all are).
  int FirstOpenDay() const { return m_first; }
  // Whether day d may start while at most nAhead days from the first open day run or wait:
  // the results held back stay bounded.
  bool MayStart(int d, int nAhead) const { return d < m_first + nAhead; }
  // Results not taken yet.
  size_t Held() const {
    size_t n = 0;
    for (const std::vector<T>& v : m_held) n += v.size();
    return n;
  }
  // Moves out every result not taken yet, in order (a stopped search frees them).
  std::vector<T> TakeAll() {
    std::vector<T> out;
    for (std::vector<T>& v : m_held) {
      for (T& t : v) out.push_back(std::move(t));
      v.clear();
    }
    return out;
  }

 private:
  std::vector<std::vector<T>> m_held;
  std::vector<bool> m_done;
  int m_first = 0;
};
