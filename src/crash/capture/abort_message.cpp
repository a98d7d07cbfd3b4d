#include "crash/capture/abort_message.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/text.h"
#include "crash/core/safe_read.h"

namespace vt::crash {
namespace {

// Longer messages are cut: the report needs the gist, not a page.
constexpr uint32_t kMaxMessage = 1024;
// Reads never cross this boundary, so that one unmapped page ends the text, not the read.
constexpr uint64_t kPage = 4096;

std::string TrimLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

std::u16string AbortMessageAt(uint64_t record) {
  uint32_t size = 0;
  if (record == 0 || !SafeReadMemory(record, &size, sizeof size) || size <= sizeof size) return {};
  // Page by page, so that a size beyond the mapping still yields the text that is there.
  std::string text;
  uint64_t at = record + sizeof size;
  const uint64_t end = at + std::min<uint32_t>(size - sizeof size, kMaxMessage);
  while (at < end) {
    const uint64_t chunk = std::min(end, (at | (kPage - 1)) + 1) - at;
    char buffer[kPage];
    if (!SafeReadMemory(at, buffer, chunk)) break;
    const size_t length = strnlen(buffer, chunk);
    text.append(buffer, length);
    if (length < chunk) break;
    at += chunk;
  }
  return base::FromUtf8(TrimLineEnds(std::move(text)));
}

std::u16string AbortMessage() {
  // The C library's own, exported for its private use; absent from other C libraries.
  void* cell = dlsym(RTLD_DEFAULT, "__abort_msg");
  uint64_t record = 0;
  if (!cell || !SafeReadMemory(reinterpret_cast<uint64_t>(cell), &record, sizeof record)) return {};
  return AbortMessageAt(record);
}

}  // namespace vt::crash
