// A change source driven by a test: each pushed read is handed out once, in order. The script
// outlives the sources made from it and records how the last one was opened.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/watch/change_source.h"

namespace vt::watch {

struct ScriptEntry {
  uint32_t action;
  std::u16string name;
};

class ChangeScript : public std::enable_shared_from_this<ChangeScript> {
 public:
  static std::shared_ptr<ChangeScript> Make() { return std::shared_ptr<ChangeScript>(new ChangeScript); }

  // One read holding these entries, in this order.
  void PushRead(const std::vector<ScriptEntry>& entries);
  // One read returning these bytes as they are (cut to the reader's buffer).
  void PushBytes(std::vector<uint8_t> bytes);
  // One read that lost its changes.
  void PushOverflow() { PushBytes({}); }
  // Every later read fails, as a watched folder that went away.
  void Fail();

  // Waits until every pushed read has been taken and the reader is back for more (or gone).
  bool WaitUntilDrained(int timeout_ms);
  // True when no source is open any more (or none ever was) after `timeout_ms`.
  bool WaitUntilClosed(int timeout_ms);
  int Opened() const;
  std::string Root() const;
  bool Subtree() const;
  uint32_t Filter() const;

  // Makes sources on this script. `open_fails` makes the factory return null.
  SourceFactory Factory(bool open_fails = false);

 private:
  class Source;
  ChangeScript() = default;

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::vector<uint8_t>> reads_;
  bool failed_ = false;
  int opened_ = 0;
  int open_now_ = 0;
  bool reader_waiting_ = false;
  std::string root_;
  bool subtree_ = false;
  uint32_t filter_ = 0;
};

}  // namespace vt::watch
