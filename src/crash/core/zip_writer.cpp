/*
 * Writes a ZIP archive of deflated files. For each input, WriteZipArchive has PackFile read and
 * compress the file in memory, writes a local header and the packed data, and keeps the entry's
 * fields; WriteDirectory then writes the central directory and end record from them. A file that
 * cannot be packed is left out, while a failed write ends the work and removes the archive.
 * Offsets come from a running count, so what is written and what is counted must agree.
 */
#include "crash/core/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/fd.h"
#include "base/file_time.h"
#include "base/le.h"
#include "base/text.h"
#include "crash/core/crc32.h"
#include "crash/core/deflate.h"
#include "crash/core/qel_paths.h"

namespace vt::crash {
namespace {

// Written in little-endian order, the signatures start with the letters "PK".
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
// Version 2.0, the lowest that covers deflate.
constexpr uint16_t kVersion = 20;
constexpr uint16_t kUtf8NameFlag = 0x0800;
constexpr uint16_t kMethodDeflate = 8;
// Without the ZIP64 extension, sizes and offsets have 32 bits and the entry count has 16; these
// two limits keep to that.
constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
constexpr size_t kMaxEntries = 0xFFFF;
constexpr uint32_t kDosAttrReadOnly = 0x01;
constexpr uint32_t kDosAttrArchive = 0x20;
// The date half is 0x0021: year 0 counted from 1980, month 1 in the bits from 5 up, day 1.
constexpr uint32_t kDosTimeOf1980 = 0x00210000;  // 1980-01-01 00:00, for times DOS cannot hold

// The 26 bytes from "version needed" to "extra length" that the local and central headers share.
struct EntryFields {
  uint32_t dos_time = 0;  // date in the high 16 bits
  uint32_t crc = 0;
  uint32_t packed_size = 0;
  uint32_t size = 0;
  uint32_t attributes = 0;
  // Where the entry's local header starts in the archive. It and the attributes go only into the
  // central directory.
  uint32_t offset = 0;
  std::string name;
};

class Bytes {
 public:
  void U16(uint16_t v) {
    uint8_t b[2];
    base::PutLe16(b, v);
    data_.append(reinterpret_cast<char*>(b), 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    base::PutLe32(b, v);
    data_.append(reinterpret_cast<char*>(b), 4);
  }
  void Raw(std::string_view s) { data_.append(s); }
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

// The order of the calls is the file layout. The name itself is not written here, because the
// central header has more fields between the name's length and its bytes. CRC and sizes must be
// known by now, as they stand before the data.
void SharedFields(Bytes& b, const EntryFields& e) {
  b.U16(kVersion);
  b.U16(kUtf8NameFlag);
  b.U16(kMethodDeflate);
  b.U16(static_cast<uint16_t>(e.dos_time));
  b.U16(static_cast<uint16_t>(e.dos_time >> 16));
  b.U32(e.crc);
  b.U32(e.packed_size);
  b.U32(e.size);
  b.U16(static_cast<uint16_t>(e.name.size()));
  b.U16(0);  // extra field
}

// A single write may take only part of the data, so the rest is tried again. An interrupted call
// is repeated; a result of zero counts as failure, which also avoids an endless loop.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = write(fd, data.data(), data.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// Reads exactly the size given. A file that has become shorter since then gives nullopt rather
// than a tail of zeros; bytes added later are not read.
std::optional<std::string> ReadWholeFile(int fd, size_t size) {
  std::string data(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, data.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<size_t>(got);
  }
  return data;
}

// DOS times carry no time zone and are by custom local time, hence the conversion first.
uint32_t DosTimeOf(const struct stat& st) {
  const base::FileTime local = base::FileTimeToLocalFileTime(base::TimespecToFileTime(st.st_mtim));
  return base::FileTimeToDosDateTime(local).value_or(kDosTimeOf1980);
}

uint32_t DosAttributesOf(const struct stat& st) {
  return kDosAttrArchive | ((st.st_mode & S_IWUSR) == 0 ? kDosAttrReadOnly : 0);
}

// Reads and deflates one file; nullopt when it is to be skipped.
std::optional<std::pair<EntryFields, std::string>> PackFile(const std::u16string& path) {
  base::Fd fd(open(base::ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (static_cast<uint64_t>(st.st_size) > kMax32 - 1) return std::nullopt;
  const auto data = ReadWholeFile(fd.get(), static_cast<size_t>(st.st_size));
  if (!data) return std::nullopt;
  // Data that does not compress can grow, so the buffer has a tenth more plus 12 bytes: 100 bytes
  // get 122, an empty file gets 12. A packed size of zero is treated as failure.
  std::string packed(data->size() * 11 / 10 + 12, '\0');
  const size_t packed_size =
      DeflateBuf(reinterpret_cast<const uint8_t*>(data->data()),
                 reinterpret_cast<uint8_t*>(packed.data()), data->size(), packed.size());
  if (packed_size == 0) return std::nullopt;
  packed.resize(packed_size);
  EntryFields e;
  e.dos_time = DosTimeOf(st);
  e.crc = Crc32Of(*data);
  e.packed_size = static_cast<uint32_t>(packed_size);
  e.size = static_cast<uint32_t>(data->size());
  e.attributes = DosAttributesOf(st);
  return std::make_pair(std::move(e), std::move(packed));
}

bool WriteDirectory(int fd, const std::vector<EntryFields>& entries, uint64_t dir_offset) {
  Bytes b;
  for (const EntryFields& e : entries) {
    b.U32(kCentralSignature);
    b.U16(kVersion);  // made by
    SharedFields(b, e);
    b.U16(0);  // comment
    b.U16(0);  // disk
    b.U16(0);  // internal attributes
    b.U32(e.attributes);
    b.U32(e.offset);
    b.Raw(e.name);
  }
  // Taken before the end record is appended, since the size must cover the central headers only.
  const uint64_t dir_size = b.Data().size();
  b.U32(kEndSignature);
  b.U16(0);
  b.U16(0);
  b.U16(static_cast<uint16_t>(entries.size()));
  b.U16(static_cast<uint16_t>(entries.size()));
  b.U32(static_cast<uint32_t>(dir_size));
  b.U32(static_cast<uint32_t>(dir_offset));
  b.U16(0);  // comment
  // The sum is checked before anything is written, so an offset or size cut to 32 bits above never
  // reaches the file.
  return dir_offset + dir_size <= kMax32 && WriteAll(fd, b.Data());
}

}  // namespace

// last_index is inclusive and a negative one selects nothing. names may be shorter than files; an
// entry without a name of its own uses the last part of its path.
bool WriteZipArchive(const std::u16string& archive_path, const std::vector<std::u16string>& files,
                     int last_index, const std::vector<std::u16string>& names) {
  const std::string archive = base::ToUtf8(archive_path);
  base::Fd out(open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (out.get() < 0) return false;
  std::vector<EntryFields> entries;
  uint64_t position = 0;
  bool ok = true;
  const size_t count = last_index < 0 ? 0 : std::min(files.size(), size_t(last_index) + 1);
  for (size_t i = 0; i < count && ok && entries.size() < kMaxEntries; ++i) {
    auto packed = PackFile(files[i]);
    if (!packed) continue;
    EntryFields& e = packed->first;
    e.name = base::ToUtf8(i < names.size() ? names[i] : FileNameOfPath<char16_t>(files[i]));
    // 30 is the fixed part of the local header: 4 bytes of signature and the 26 shared ones.
    const uint64_t end = position + 30 + e.name.size() + packed->second.size();
    // Skipping happens before any byte is written, so position still matches the file and a
    // smaller file later may fit.
    if (end > kMax32) continue;  // offsets and sizes are 32-bit: leave it out
    e.offset = static_cast<uint32_t>(position);
    Bytes header;
    header.U32(kLocalSignature);
    SharedFields(header, e);
    header.Raw(e.name);
    ok = WriteAll(out.get(), header.Data()) && WriteAll(out.get(), packed->second);
    position = end;
    entries.push_back(std::move(e));
  }
  // An archive without entries counts as failure, so no empty file is left behind.
  ok = ok && !entries.empty() && WriteDirectory(out.get(), entries, position);
  // Close stands first so that it runs even after a failure; its own error also makes the result
  // false.
  ok = out.Close() == 0 && ok;
  if (!ok) unlink(archive.c_str());
  return ok;
}

}  // namespace vt::crash
