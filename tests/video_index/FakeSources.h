// Fakes of the file probe and the frame-time reader for the lookup tests.
#pragma once
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "recordings/RecordingIndex.h"

// Answers file and frame-time questions from memory: a test fills files and frames, runs the code
// under test, then reads matchCalls and closes to see what was asked.
class FakeProbe : public IRecordingFileProbe {
 public:
  std::set<std::string> files;
  std::vector<std::string> matchCalls;
  bool Matches(const std::string& path) override {
    matchCalls.push_back(path);
    return files.count(path) > 0;
  }
  bool Exists(const std::string& path) override { return files.count(path) > 0; }
};

class FakeFrameTimes : public IFrameTimeSource {
 public:
  std::map<std::string, std::vector<SYSTEMTIME>> frames;
  std::string opened;
  int closes = 0;
  int Open(const std::string& path) override {
    auto it = frames.find(path);
    if (it == frames.end()) return 0;
    opened = path;
    return static_cast<int>(it->second.size());
  }
  // Works only after a successful Open, which sets the path used here; at throws for n past the
  // last frame.
  SYSTEMTIME Time(int n) override { return frames[opened].at(n); }
  void Close() override {
    opened.clear();
    ++closes;
  }
};
