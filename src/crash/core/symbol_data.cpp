/*
 * Turns packed symbol text into the segment, public and line tables of a `TMapFile`.
 * ReadDebugInfoStream checks the header, deciphers and unpacks the payload, and hands it to
 * ReadPayload, whose three table readers must run in the order the data was written. Minimal data
 * holds no names, so the registered source is first asked for the identity of a full file, and
 * ReadQelFileBeside then comes back into ReadDebugInfoStream with that identity to be matched. If
 * this fails, the minimal data itself is read under numbered placeholder names. The source is the
 * one piece of global state and has its own lock.
 */
#include "crash/core/symbol_data.h"

#include <mutex>

#include "base/le.h"
#include "crash/core/blowfish.h"
#include "crash/core/checked_container.h"
#include "crash/core/module_paths.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/symbol_data_sources.h"

namespace vt::crash {

namespace {

constexpr std::string_view kKeyWord = "Tarvik";

std::mutex g_min_source_lock;
MinDebugInfoSource g_min_source;

// The source is copied under the lock and called after it is released, so a slow source holds up
// nobody and one that calls SetMinDebugInfoSource does not deadlock.
std::string MinInfoIdOf(uint64_t module_handle) {
  MinDebugInfoSource source;
  {
    std::lock_guard lock(g_min_source_lock);
    source = g_min_source;
  }
  return source ? source(module_handle) : std::string();
}

// Sequential reads that never pass the end of the payload.
class PayloadReader {
 public:
  explicit PayloadReader(std::string_view data) : data_(data) {}
  size_t Left() const { return data_.size() - pos_; }
  bool U32(uint32_t& v) {
    if (Left() < 4) return false;
    v = base::Le32(reinterpret_cast<const uint8_t*>(data_.data() + pos_));
    pos_ += 4;
    return true;
  }
  bool Byte(uint8_t& v) {
    if (Left() < 1) return false;
    v = static_cast<uint8_t>(data_[pos_++]);
    return true;
  }
  // One signed byte, or 0x80 and a 4-byte value.
  bool Packed(int32_t& v) {
    uint8_t b = 0;
    if (!Byte(b)) return false;
    // The byte 0xFB gives -5. The value 300 does not fit a signed byte and is stored as 80 2C 01
    // 00 00.
    if (b != 0x80) {
      v = static_cast<int8_t>(b);
      return true;
    }
    uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  // A length byte and that many bytes; a length beyond the data gives an empty name.
  bool Name(std::string& s) {
    uint8_t n = 0;
    if (!Byte(n)) return false;
    // Only the length byte has been consumed here, so the next read goes on right behind it.
    if (n > Left()) {
      s.clear();
      return true;
    }
    s.assign(data_.substr(pos_, n));
    pos_ += n;
    return true;
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

bool ReadSegments(PayloadReader& in, TMapFile& map, bool minimal) {
  uint32_t count = 0;
  // A record takes at least 9 bytes: two u32 and a flag or name length byte. With 100 bytes left a
  // count above 11 is refused before anything is added.
  if (!in.U32(count) || count > in.Left() / 9) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t start = 0, length = 0;
    if (!in.U32(start) || !in.U32(length)) return false;
    std::string name;
    uint8_t has_lines = 0;
    if (minimal) {
      if (!in.Byte(has_lines)) return false;
      name = "segment%" + std::to_string(i);
    } else if (!in.Name(name)) {
      return false;
    }
    map.Segments.push_back(
        {true, true, map.CodeStart + start, length, std::move(name), has_lines != 0});
  }
  return true;
}

bool ReadPublics(PayloadReader& in, TMapFile& map, bool minimal) {
  uint32_t count = 0;
  if (!in.U32(count) || count > in.Left()) return false;
  uint64_t address = 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name = "public%" + std::to_string(i);
    if (!minimal && !in.Name(name)) return false;
    if (i == 0) {
      uint32_t first = 0;
      if (!in.U32(first)) return false;
      address = first;
    } else {
      int32_t delta = 0;
      if (!in.Packed(delta)) return false;
      address += static_cast<int64_t>(delta);
    }
    // The sum may wrap in 64 bits on a negative delta, but its low 32 bits stay right: 0x1000
    // followed by -16 gives 0xFF0.
    map.Publics.push_back({true, true, std::move(name), map.CodeStart + uint32_t(address)});
  }
  return true;
}

bool ReadLines(PayloadReader& in, TMapFile& map) {
  uint32_t count = 0;
  // The bound is only a rough one against absurd counts, as the first line takes 8 bytes and a
  // later one at least 2. A table cut short within it is caught by the reads below.
  if (!in.U32(count) || count > in.Left() / 2 + 1) return false;
  if (count == 0) return true;
  uint32_t line = 0, address = 0;
  if (!in.U32(line) || !in.U32(address)) return false;
  map.Lines.push_back({static_cast<int32_t>(line), map.CodeStart + address});
  for (uint32_t i = 1; i < count; ++i) {
    int32_t dl = 0, da = 0;
    if (!in.Packed(dl) || !in.Packed(da)) return false;
    line += static_cast<uint32_t>(dl);
    address += static_cast<uint32_t>(da);
    map.Lines.push_back({static_cast<int32_t>(line), map.CodeStart + address});
  }
  return true;
}

bool ReadPayload(std::string_view plain, TMapFile& map, bool minimal) {
  PayloadReader in(plain);
  if (!ReadSegments(in, map, minimal) || !ReadPublics(in, map, minimal) || !ReadLines(in, map))
    return false;
  uint32_t entry = 0;
  // The entry point has no count or flag of its own: exactly four bytes left over after the lines
  // mean that it is present.
  if (in.Left() == 4 && in.U32(entry)) map.EntryAddress = map.CodeStart + entry;
  map.SortSegments();
  map.SortPublics();
  map.SortLines();
  return true;
}

// The module's areas and paths stay, because the table readers still need CodeStart after this
// call.
void Clear(TMapFile& map) {
  map.Segments.clear();
  map.Publics.clear();
  map.Lines.clear();
  map.Loaded = false;
}

}  // namespace

// The key follows from the payload length alone, so writer and reader must pass the same number.
// The composed text is enciphered under itself, hence the separate copy: the cipher changes its
// first argument in place.
std::string SymbolDataKey(uint32_t payload_length) {
  const auto len = static_cast<int32_t>(payload_length);
  std::string key = std::string(kKeyWord) + UpperA(IntToHexStrA(len, 7, '0')) +
                    std::string(kKeyWord) + IntToDecStrA(len, 8, '0');
  key += key;
  std::string enciphered = key;
  BlowfishWordEncrypt(enciphered, key);
  return enciphered;
}

std::string SymbolDataIdentity(uint32_t total_length, uint32_t id1, uint32_t id2) {
  auto hex = [](uint32_t v) { return IntToHexStrA(static_cast<int32_t>(v), 8, '0'); };
  return hex(total_length) + ", " + hex(id1) + ", " + hex(id2);
}

void SetMinDebugInfoSource(MinDebugInfoSource source) {
  std::lock_guard lock(g_min_source_lock);
  g_min_source = std::move(source);
}

bool ReadDebugInfoStream(TMapFile& map, std::string_view text) {
  const size_t m = kSymbolDataMarker.size();
  // At least one byte must follow the length and version, so both can be read below without a
  // further check.
  if (text.size() <= m + 8 || !text.starts_with(kSymbolDataMarker)) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data()) + m;
  const uint32_t payload_length = base::Le32(p);
  const uint32_t version = base::Le32(p + 4);
  if (version != 2 && version != 3) return false;
  // Version 2 has no identifiers and no flag word: its payload follows the version.
  const size_t header = version == 3 ? 20 : 8;
  if (text.size() < m + header) return false;
  const uint32_t id1 = version == 3 ? base::Le32(p + 8) : 0;
  const uint32_t id2 = version == 3 ? base::Le32(p + 12) : 0;
  const uint32_t flags = version == 3 ? base::Le32(p + 16) : 0;
  // The whole text's size is part of the identity, so a full file with even one byte appended or
  // missing is refused here, before any deciphering.
  if (!map.MinInfoId.empty() &&
      map.MinInfoId != SymbolDataIdentity(static_cast<uint32_t>(text.size()), id1, id2))
    return false;
  const bool minimal = (flags & kSymbolDataMinimalFlag) != 0;
  // A full symbol file that calls itself minimal is not followed again.
  if (minimal && map.MinInfoId.empty()) {
    const std::string id = MinInfoIdOf(map.ModuleHandle);
    // An identity is three times "$" and 8 digits plus two ", " separators: 27 + 4 = 31
    // characters. Any other length cannot match and is ignored.
    if (id.size() == 31) {
      map.MinInfoId = id;
      // On success the full file's map has already replaced `map`, so nothing of the minimal data
      // may be read into it afterwards.
      if (ReadQelFileBeside(map)) return true;
    }
  }
  // The expected identity has served its purpose, matched or not found; left in place it would be
  // compared with the next text read into this map.
  map.MinInfoId.clear();
  const std::string_view stored = text.substr(m + header);
  if (payload_length > stored.size()) return false;
  std::string payload(stored.substr(0, payload_length));
  BlowfishWordDecrypt(payload, SymbolDataKey(payload_length));
  const std::string plain = UnpackCheckedString(payload);
  // Failures above this point leave the old tables alone. From here on they are replaced, and a
  // payload that breaks off midway is cleared again so that no partial tables remain.
  Clear(map);
  if (plain.empty() || !ReadPayload(plain, map, minimal)) {
    Clear(map);
    return false;
  }
  return map.Loaded = true;
}

}  // namespace vt::crash
