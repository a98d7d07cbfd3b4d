// Reading a source's entries back, and a fresh folder per test.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "platform/watch/change_source.h"
#include "platform/watch/notify_buffer.h"
#include "platform/watch/scripted_source.h"

namespace vt::watch {

inline bool operator==(const ScriptEntry& a, const ScriptEntry& b) {
  return a.action == b.action && a.name == b.name;
}
inline std::ostream& operator<<(std::ostream& os, const ScriptEntry& e) {
  return os << e.action << ":" << base::ToUtf8(e.name);
}

// The entries of one read (written by our own writer, so trusted).
inline std::vector<ScriptEntry> Decode(const uint8_t* p, size_t bytes) {
  std::vector<ScriptEntry> out;
  for (size_t at = 0; at + kEntryHeaderSize <= bytes;) {
    uint32_t next, action, length;
    std::memcpy(&next, p + at, 4);
    std::memcpy(&action, p + at + 4, 4);
    std::memcpy(&length, p + at + 8, 4);
    std::u16string name(length / 2, u'\0');
    std::memcpy(name.data(), p + at + kEntryHeaderSize, length);
    out.push_back({action, name});
    if (!next) break;
    at += next;
  }
  return out;
}

// Reads until `count` entries have come, a read fails, or ten seconds pass (the source is then
// stopped); each read's entries are appended to `reads` as one group.
inline std::vector<ScriptEntry> ReadEntries(
    ChangeSource& s, size_t count, std::vector<std::vector<ScriptEntry>>* reads = nullptr) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock g(m);
    if (!cv.wait_for(g, std::chrono::seconds(10), [&] { return done; })) s.Stop();
  });
  std::vector<ScriptEntry> all;
  std::array<uint8_t, 2048> buffer{};
  while (all.size() < count) {
    ReadResult r = s.Read(buffer);
    if (r.status == ReadResult::kFailed) break;
    if (r.status != ReadResult::kData) continue;
    std::vector<ScriptEntry> got = Decode(buffer.data(), r.bytes);
    if (reads) reads->push_back(got);
    all.insert(all.end(), got.begin(), got.end());
  }
  {
    std::lock_guard g(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  return all;
}

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-watch-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace vt::watch
