#include "engine/text.h"

#include <algorithm>
#include <cstring>

namespace vt::engine {

namespace {
constexpr size_t kBlockUnits = 32 * 1024;
}

void TextPool::Reserve(size_t units) {
  if (units > left_) AddBlock(units);
}

void TextPool::AddBlock(size_t units) {
  // Later blocks grow with the pool, so a pool of millions of names holds few of them.
  units = std::max({units, kBlockUnits, reserved_ / 2});
  MappedBlock block(units * sizeof(char16_t));
  units = block.Bytes() / sizeof(char16_t);
  next_ = reinterpret_cast<char16_t*>(block.Data());
  left_ = units;
  reserved_ += units;
  blocks_.push_back(std::move(block));
}

Text TextPool::Make(base::StringView s) {
  if (s.empty()) return Text();
  // The length prefix holds 31 bits; no name or path comes near that.
  if (s.size() > 0x7FFFFFFF) s = s.substr(0, 0x7FFFFFFF);
  size_t prefix = s.size() < 0x8000 ? 1 : 2;
  size_t need = prefix + s.size();
  if (need > left_) AddBlock(need);
  char16_t* p = next_;
  if (prefix == 1) {
    p[0] = static_cast<char16_t>(s.size());
  } else {
    p[0] = static_cast<char16_t>(0x8000 | (s.size() >> 16));
    p[1] = static_cast<char16_t>(s.size() & 0xFFFF);
  }
  std::memcpy(p + prefix, s.data(), s.size() * sizeof(char16_t));
  next_ += need;
  left_ -= need;
  return Text(p);
}

void TextPool::Clear() {
  blocks_.clear();
  next_ = nullptr;
  left_ = 0;
  reserved_ = 0;
}

}  // namespace vt::engine
