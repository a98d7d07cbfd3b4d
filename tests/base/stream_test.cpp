/*
 * Runs the same checks on a memory stream and a file stream through the Stream interface, then
 * tests what is particular to each: the file's open modes and the memory stream's saving and
 * loading.
 */
#include "base/stream.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/error.h"
#include "base/temp_dir.h"

using namespace vt::base;
using vt::test::TempDir;

namespace {

// Both streams must behave alike; each test runs on both.
class StreamTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter false gives a memory stream, true a newly created file in dir_. The stream is
  // local to the test body, so it is closed before the fixture removes the folder.
  std::unique_ptr<Stream> Make() {
    if (!GetParam()) return std::make_unique<MemoryStream>();
    return std::make_unique<FileStream>(dir_.UPath("data.bin"), FileMode::Create);
  }
  TempDir dir_;
};

TEST_P(StreamTest, ReadsAreBoundedByTheEnd) {
  auto s = Make();
  s->WriteBuffer("0123456789");
  EXPECT_EQ(s->Size(), 10);
  s->SetPosition(6);
  char buf[8] = {};
  // Of the 10 bytes, 4 remain after position 6, so a request for 8 is cut short.
  EXPECT_EQ(s->Read(buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(s->Position(), 10);
  EXPECT_EQ(s->Read(buf, 1), 0u);
  s->Seek(-3, SeekOrigin::End);
  // Three bytes remain here. Read would return them, but ReadBuffer must deliver the full count or
  // throw.
  EXPECT_THROW(s->ReadBuffer(buf, 4), Error);
  s->Seek(100, SeekOrigin::Current);
  EXPECT_EQ(s->Read(buf, 1), 0u);
  EXPECT_THROW(s->Seek(-1, SeekOrigin::Begin), Error);
  // The size 10 plus INT64_MAX does not fit in 64 bits and must not wrap to a negative position.
  EXPECT_THROW(s->Seek(INT64_MAX, SeekOrigin::End), Error);
}

TEST_P(StreamTest, WritingPastTheEndFillsTheGapWithZeros) {
  auto s = Make();
  s->SetPosition(3);
  s->WriteBuffer("ab");
  EXPECT_EQ(s->Size(), 5);
  s->SetPosition(0);
  char buf[5];
  s->ReadBuffer(buf, 5);
  EXPECT_EQ(std::string(buf, 5), std::string("\0\0\0ab", 5));
  s->SetSize(2);
  EXPECT_EQ(s->Size(), 2);
  // The read left the position at 5; shrinking to 2 pulls it back to the new end.
  EXPECT_EQ(s->Position(), 2);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, StreamTest, ::testing::Bool());

}  // namespace

TEST(FileStream, OpenModes) {
  TempDir dir;
  EXPECT_THROW(FileStream(dir.UPath("missing"), FileMode::OpenRead), Error);
  dir.Write("f", "old contents");
  {
    FileStream rw(dir.UPath("f"), FileMode::OpenReadWrite);
    rw.WriteBuffer("new");
  }
  // OpenReadWrite keeps the old bytes and starts at 0, so just "old" is overwritten. The block
  // above closes the file first.
  EXPECT_EQ(dir.Read("f"), "new contents");
  FileStream(dir.UPath("f"), FileMode::Create);
  EXPECT_EQ(dir.Read("f"), "");
  FileStream ro(dir.UPath("f"), FileMode::OpenRead);
  EXPECT_THROW(ro.WriteBuffer("x"), Error);
}

TEST(MemoryStream, FileRoundTrip) {
  TempDir dir;
  MemoryStream m;
  m.WriteBuffer(std::string("a\0b", 3));
  m.SaveToFile(dir.UPath("m.bin"));
  MemoryStream back;
  back.LoadFromFile(dir.UPath("m.bin"));
  EXPECT_EQ(back.Bytes(), std::string("a\0b", 3));
  EXPECT_EQ(back.Position(), 0);
}
