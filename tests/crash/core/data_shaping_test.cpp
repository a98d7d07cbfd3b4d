/*
 * Checks how report data is encoded, checksummed and packed: Base64, CRC-32, raw deflate, and the
 * container that joins the last two. Results are compared with known values or by a round trip
 * over generated data. The packing routines report failure by an empty string or a length of 0, so
 * the damaged inputs here expect that and no exception.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "base/le.h"
#include "crash/core/base64.h"
#include "crash/core/checked_container.h"
#include "crash/core/crc32.h"
#include "crash/core/deflate.h"

namespace vt::crash {
namespace {

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64EncodeStr(in), out);
  // Reaches the two characters that are not letters or digits: the bits split into 62, 63 and,
  // filled up with zeros, 60, which are "+", "/" and "8".
  const uint8_t high[] = {0xFB, 0xFF};
  EXPECT_EQ(Base64EncodeBuf(high, 2), "+/8=");
}

TEST(Crc32, CheckValue) {
  EXPECT_EQ(Crc32Of("123456789"), 0xCBF43926u);
  const std::string text = "123456789";
  // The running value starts with all bits set and is inverted only at the end by the caller, so
  // the text can be fed in pieces, here 4 and 5 bytes.
  uint32_t running = 0xFFFFFFFF;
  running = Crc32Update(running, reinterpret_cast<const uint8_t*>(text.data()), 4);
  running = Crc32Update(running, reinterpret_cast<const uint8_t*>(text.data()) + 4, 5);
  EXPECT_EQ(~running, 0xCBF43926u);
}

// About one byte in seven is random and the others are a, b or c, so the data shrinks but is not
// trivial. The same seed gives the same data again.
std::string Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % 7 == 0 ? rng() : 'a' + rng() % 3);
  return s;
}

TEST(CheckedContainer, RoundTrip) {
  EXPECT_EQ(UnpackCheckedString(PackCheckedString("")), "");
  for (size_t n : {size_t(1), size_t(1000), size_t(3) << 20}) {
    const std::string data = Noise(n, static_cast<unsigned>(n));
    const std::string packed = PackCheckedString(data);
    // The header takes 12 bytes: the unpacked length at 0, a spare word at 4 and the CRC at 8,
    // with the deflate stream behind it.
    ASSERT_GT(packed.size(), 12u);
    EXPECT_EQ(base::Le32(reinterpret_cast<const uint8_t*>(packed.data())), n);
    EXPECT_EQ(UnpackCheckedString(packed), data);
  }
}

TEST(CheckedContainer, BadContainersGiveNothing) {
  const std::string data = Noise(5000, 1);
  const std::string good = PackCheckedString(data);
  // Returns a copy of the good container with one little-endian header word replaced; the original
  // stays intact for the next case.
  auto with = [&](size_t at, uint32_t v) {
    std::string s = good;
    base::PutLe32(reinterpret_cast<uint8_t*>(s.data()) + at, v);
    return s;
  };
  EXPECT_EQ(UnpackCheckedString(good.substr(0, 12)), "");           // header only
  EXPECT_EQ(UnpackCheckedString(good.substr(0, good.size() - 1)), "");  // stream cut short
  EXPECT_EQ(UnpackCheckedString(good + "x"), "");                   // bytes behind the stream
  EXPECT_EQ(UnpackCheckedString(with(8, 0x12345678)), "");          // CRC mismatch
  EXPECT_EQ(UnpackCheckedString(with(0, 4999)), "");                // declared too short
  EXPECT_EQ(UnpackCheckedString(with(0, 5001)), "");                // declared too long
  EXPECT_EQ(UnpackCheckedString(with(0, 0xFFFFFFFF)), "");          // more than it could hold
  EXPECT_EQ(UnpackCheckedString(with(4, 0xFFFFFFFF)), data);        // the spare word is not read
  // The header is valid but the stream is not: 0xFF asks for a block type that deflate reserves.
  std::string garbage = good.substr(0, 12) + std::string(100, '\xFF');
  EXPECT_EQ(UnpackCheckedString(garbage), "");
}

TEST(Deflate, BuffersRoundTripAndRefuseWrongLengths) {
  const std::string data = Noise(100000, 3);
  std::string packed(data.size() + 100, '\0');
  const auto* src = reinterpret_cast<const uint8_t*>(data.data());
  auto* dst = reinterpret_cast<uint8_t*>(packed.data());
  const size_t n = DeflateBuf(src, dst, data.size(), packed.size());
  ASSERT_GT(n, 0u);
  EXPECT_EQ(DeflateBuf(src, dst, data.size(), 10), 0u);  // no room
  std::string out(data.size(), '\0');
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  EXPECT_EQ(InflateBuf(dst, o, n, data.size()), data.size());
  EXPECT_EQ(out, data);
  // The unpacked length must match exactly; one byte less room, or a stream one byte short, gives
  // 0 and not a partial result.
  EXPECT_EQ(InflateBuf(dst, o, n, data.size() - 1), 0u);
  EXPECT_EQ(InflateBuf(dst, o, n - 1, data.size()), 0u);
}

TEST(Deflate, FilesAreWorkedInWindows) {
  char path[] = "/tmp/vt_deflate_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The open descriptor keeps the file alive, and nothing is left on disk if an assertion ends the
  // test early.
  unlink(path);
  // The extra 17 bytes make the last piece an uneven one.
  const std::string data = Noise((5 << 20) + 17, 4);
  ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
  // The file's data is packed into memory, then unpacked into the same file behind it.
  std::string packed(data.size(), '\0');
  // Both sums cover the unpacked data, read on the way in and written on the way out, so they must
  // be equal.
  uint32_t crc_in = 0, crc_out = 0;
  const uint64_t n = DeflateRaw(DataEnd::File(fd, 0, data.size()),
                                DataEnd::Dest(reinterpret_cast<uint8_t*>(packed.data()),
                                              packed.size()),
                                &crc_in);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(crc_in, Crc32Of(data));
  EXPECT_EQ(InflateRaw(DataEnd::Source(reinterpret_cast<const uint8_t*>(packed.data()), n),
                       DataEnd::File(fd, data.size(), data.size()), &crc_out),
            data.size());
  EXPECT_EQ(crc_out, crc_in);
  std::string back(data.size(), '\0');
  ASSERT_EQ(pread(fd, back.data(), back.size(), static_cast<off_t>(data.size())),
            static_cast<ssize_t>(back.size()));
  // The file is now twice the data's length, which is why a declared length of three times runs
  // past its end below.
  EXPECT_EQ(back, data);
  // A file shorter than its declared length fails.
  EXPECT_EQ(DeflateRaw(DataEnd::File(fd, 0, 3 * data.size()),
                       DataEnd::Dest(reinterpret_cast<uint8_t*>(packed.data()), packed.size())),
            0u);
  close(fd);
}

TEST(Deflate, AFailedWriteGivesZero) {
  // Every write to this Linux device fails as if the disk were full. The 4000 bytes allowed are
  // more than enough for 1000 bytes of input, so the write error is what must give 0.
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string data = Noise(1000, 5);
  EXPECT_EQ(DeflateRaw(DataEnd::Source(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
                       DataEnd::File(fd, 0, 4000)),
            0u);
  close(fd);
}

}  // namespace
}  // namespace vt::crash
