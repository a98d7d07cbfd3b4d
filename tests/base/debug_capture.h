// Collects what is written to the debug-output sink while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/debug_output.h"

namespace vt::test {

class DebugCapture {
 public:
  DebugCapture() {
    base::SetDebugSink([this](const std::string& line) {
      std::lock_guard g(m_);
      lines_.push_back(line);
    });
  }
  ~DebugCapture() { base::SetDebugSink(nullptr); }
  std::vector<std::string> Lines() {
    std::lock_guard g(m_);
    return lines_;
  }

 private:
  std::mutex m_;
  std::vector<std::string> lines_;
};

}  // namespace vt::test
