// Builds NTFS file records byte by byte, for cases no formatter writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vt::test {

// Puts the update sequence back over a record whose fixup has been applied and whose bytes were
// then changed, as a volume would store it.
inline void ProtectRecord(std::vector<uint8_t>& r) {
  // The 16-bit word at 4 is where the update sequence array starts, and the one at 6 is its entry
  // count. The count includes the sequence number itself in slot 0, so the loop runs from 1 to
  // count - 1. The record must hold count - 1 strides of 512 bytes.
  uint16_t array, count;
  std::memcpy(&array, &r[4], 2);
  std::memcpy(&count, &r[6], 2);
  for (size_t k = 1; k < count; ++k) {
    size_t last = k * 512 - 2;
    // The stride's real last two bytes go into slot k before the sequence number overwrites them;
    // the other order would lose them. For k = 1 the bytes are at 510 and 511.
    r[array + 2 * k] = r[last];
    r[array + 2 * k + 1] = r[last + 1];
    r[last] = r[array];
    r[last + 1] = r[array + 1];
  }
}

// Attributes are appended in call order at at_, so callers must add them in the order the record
// is to show. The attributes and the 8-byte end must fit in the size given at construction,
// because the buffer does not grow.
class RecordBuilder {
 public:
  // With 1024 bytes the update sequence array has 1024 / 512 + 1 = 3 two-byte entries, at 0x30 to
  // 0x35, which end before the first attribute at 0x38. Flags of 1 mark the record as in use;
  // adding 2 makes it a folder.
  explicit RecordBuilder(size_t size = 1024, uint16_t flags = 1) : bytes_(size, 0) {
    std::memcpy(bytes_.data(), "FILE", 4);
    Put16(0x04, 0x30);
    Put16(0x06, uint16_t(size / 512 + 1));
    Put16(0x14, 0x38);
    Put16(0x16, flags);
    Put32(0x1C, uint32_t(size));
    at_ = 0x38;
  }

  // Makes this an extension record of `number`, a 48-bit value split into its low 32 and high 16
  // bits.
  RecordBuilder& BaseRecord(uint64_t number) {
    Put32(0x20, uint32_t(number));
    Put16(0x24, uint16_t(number >> 32));
    return *this;
  }

  RecordBuilder& FileName(uint64_t parent, const std::u16string& name, uint8_t name_space = 1) {
    std::vector<uint8_t> v(0x42 + name.size() * 2, 0);
    // Six bytes hold the parent's record number; the sequence part of the reference stays 0 unless
    // `parent` has higher bits, which are dropped.
    std::memcpy(v.data(), &parent, 6);
    v[0x40] = uint8_t(name.size());
    v[0x41] = name_space;
    std::memcpy(v.data() + 0x42, name.data(), name.size() * 2);
    return Resident(0x30, u"", v);
  }

  RecordBuilder& StandardInformation(uint64_t created, uint64_t changed, uint64_t accessed) {
    std::vector<uint8_t> v(0x48, 0);
    std::memcpy(v.data(), &created, 8);
    std::memcpy(v.data() + 8, &changed, 8);
    std::memcpy(v.data() + 0x18, &accessed, 8);
    return Resident(0x10, u"", v);
  }

  // Name and value start at multiples of 8 within the attribute, and so does the next attribute. A
  // nameless value of 0x4C bytes starts at 0x18 and ends at 0x64, so the length is 0x68.
  RecordBuilder& Resident(uint32_t type, const std::u16string& name,
                          const std::vector<uint8_t>& value) {
    size_t name_at = 0x18;
    size_t value_at = Align(name_at + name.size() * 2);
    size_t length = Align(value_at + value.size());
    size_t a = Begin(type, length);
    bytes_[a + 8] = 0;
    bytes_[a + 9] = uint8_t(name.size());
    Put16(a + 0x0A, uint16_t(name_at));
    std::memcpy(&bytes_[a + name_at], name.data(), name.size() * 2);
    Put32(a + 0x10, uint32_t(value.size()));
    Put16(a + 0x14, uint16_t(value_at));
    std::memcpy(&bytes_[a + value_at], value.data(), value.size());
    return *this;
  }

  RecordBuilder& NonResident(uint32_t type, const std::u16string& name,
                             const std::vector<uint8_t>& runs, uint64_t real, uint64_t allocated,
                             uint64_t start_vcn = 0) {
    size_t name_at = 0x40;
    size_t runs_at = Align(name_at + name.size() * 2);
    // The extra byte is the zero that ends the run list; it is already there because the buffer
    // starts out zeroed.
    size_t length = Align(runs_at + runs.size() + 1);
    size_t a = Begin(type, length);
    bytes_[a + 8] = 1;
    bytes_[a + 9] = uint8_t(name.size());
    Put16(a + 0x0A, uint16_t(name_at));
    std::memcpy(&bytes_[a + name_at], name.data(), name.size() * 2);
    Put64(a + 0x10, start_vcn);
    Put16(a + 0x20, uint16_t(runs_at));
    Put64(a + 0x28, allocated);
    Put64(a + 0x30, real);
    std::memcpy(&bytes_[a + runs_at], runs.data(), runs.size());
    return *this;
  }

  // Ends the attributes and protects each 512-byte stride with the update sequence.
  std::vector<uint8_t> Finish(uint16_t sequence = 0x0101) {
    // The end marker takes 8 bytes with its padding, and the used size at 0x18 counts them.
    Put32(at_, 0xFFFFFFFF);
    Put32(0x18, uint32_t(at_ + 8));
    size_t count = bytes_.size() / 512;
    Put16(0x30, sequence);
    // Call this once, after the last attribute: a second run would save the sequence number as if
    // it were the strides' own data.
    for (size_t k = 1; k <= count; ++k) {
      size_t last = k * 512 - 2;
      bytes_[0x30 + 2 * k] = bytes_[last];
      bytes_[0x30 + 2 * k + 1] = bytes_[last + 1];
      Put16(last, sequence);
    }
    return bytes_;
  }

 private:
  static size_t Align(size_t v) { return (v + 7) & ~size_t(7); }
  size_t Begin(uint32_t type, size_t length) {
    size_t a = at_;
    Put32(a, type);
    Put32(a + 4, uint32_t(length));
    at_ += length;
    return a;
  }
  void Put16(size_t at, uint16_t v) { std::memcpy(&bytes_[at], &v, 2); }
  void Put32(size_t at, uint32_t v) { std::memcpy(&bytes_[at], &v, 4); }
  void Put64(size_t at, uint64_t v) { std::memcpy(&bytes_[at], &v, 8); }

  std::vector<uint8_t> bytes_;
  // Offset of the next attribute, kept a multiple of 8 by the aligned lengths.
  size_t at_;
};

}  // namespace vt::test
