/*
 * Builds NTFS file records in memory and checks the steps that turn one into a TInodeData. The
 * order matters: ApplyFixup restores the stride ends in place, ReadRecordHeader then gives the
 * bounds of the attribute area, and ParseMftAttributes walks that area and fills the inode.
 * Damaged input is made by overwriting single fields of a good record, and the tests check both
 * the refusal and what the inode still holds afterwards. Run lists and display names are tested
 * directly, without a record around them.
 */
#include "engine/mft_record.h"

#include <gtest/gtest.h>

#include "engine/support/record_builder.h"

namespace vt::engine {
namespace {

using vt::test::RecordBuilder;
using Bytes = std::vector<uint8_t>;

// Parses a finished record as the scan does.
TInodeData Parse(Bytes record, bool* ok = nullptr) {
  TInodeData inode;
  RecordHeader h{};
  // Fixup changes the bytes in place, so it comes before anything reads them; record is a by-value
  // copy, which leaves the caller's bytes alone. These are EXPECTs because an ASSERT cannot return
  // from a function that has a result.
  EXPECT_TRUE(ApplyFixup(record));
  EXPECT_TRUE(ReadRecordHeader(record, h));
  inode.Reset(42, h.flags);
  // The attribute area runs from first_attribute to bytes_in_use, so the unused tail of the record
  // stays out of the walk.
  bool parsed = ParseMftAttributes(inode, nullptr,
                                   std::span<const uint8_t>(record.data() + h.first_attribute,
                                                            h.bytes_in_use - h.first_attribute));
  if (ok) *ok = parsed;
  return inode;
}

TEST(ApplyFixupTest, RestoresEveryStrideAndRejectsMismatches) {
  Bytes good = RecordBuilder(4096).FileName(5, u"a").Finish(0x0707);
  Bytes copy = good;
  ASSERT_TRUE(ApplyFixup(copy));
  // A 4096-byte record has eight 512-byte strides, whose last words start at 510, 1022 and so on
  // to 4094. Finish put 0x0707 there, so a 0x07 left behind means that stride was not restored.
  for (size_t k = 1; k <= 8; ++k) EXPECT_NE(copy[k * 512 - 2], 0x07) << k;

  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  // Each case changes one byte of a little-endian field. 0x10 at 0x05 is the high byte of the
  // array offset and makes it at least 0x1000, the record's full length. 0x20 at 0x06 makes the
  // count 32, where eight strides need nine words.
  const Case cases[] = {
      {"last stride's end word", 4096 - 2, 0x00},
      {"first stride's end word", 510, 0x00},
      {"signature", 0, 'X'},
      {"array offset past the record", 0x05, 0x10},
      {"count covering more than the record", 0x06, 0x20},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    bad[c.at] = c.value;
    EXPECT_FALSE(ApplyFixup(bad)) << c.what;
  }
  EXPECT_FALSE(ApplyFixup(std::span<uint8_t>(good.data(), 15)));
}

TEST(ApplyFixupTest, StrideIsFiveHundredTwelveBytesWhateverTheRecordSize) {
  // A 1024-byte record has three array words whatever the volume's sector size.
  Bytes record = RecordBuilder(1024).FileName(5, u"x").Finish(0x0203);
  Bytes copy = record;
  EXPECT_TRUE(ApplyFixup(copy));
  // record still has its stride ends as stored, since the fixup ran on copy. Zeroing the low byte
  // of the second end word breaks its match with 0x0203.
  record[1024 - 2] = 0;
  EXPECT_FALSE(ApplyFixup(record));
}

TEST(ParseMftAttributesTest, NamesTimesAndSizes) {
  TInodeData inode = Parse(RecordBuilder()
                               .StandardInformation(100, 200, 300)
                               .FileName(77, u"REPORT~1.DOC", 2)
                               .FileName(77, u"Report for 2026.doc", 1)
                               .Resident(0x80, u"", Bytes(33, 1))
                               .Finish());
  EXPECT_EQ(inode.LongName.View(), u"Report for 2026.doc");
  EXPECT_EQ(inode.DosName.View(), u"REPORT~1.DOC");
  EXPECT_EQ(inode.ParentRecord(), 77u);
  EXPECT_EQ(inode.Created, 100u);
  EXPECT_EQ(inode.Changed, 200u);
  EXPECT_EQ(inode.Accessed, 300u);
  EXPECT_TRUE(inode.HasUnnamedData);
  EXPECT_EQ(inode.UnnamedSize, 33);
}

TEST(ParseMftAttributesTest, EachHardLinkKeepsTheParentOfItsOwnName) {
  // The first long name names the record; its folder is that name's parent, not the last one's.
  TInodeData inode =
      Parse(RecordBuilder().FileName(40, u"first.txt", 0).FileName(50, u"second.txt", 0).Finish());
  EXPECT_EQ(inode.LongName.View(), u"first.txt");
  EXPECT_EQ(inode.ParentRecord(), 40u);
  TInodeData dos_only = Parse(RecordBuilder().FileName(60, u"SHORT.TXT", 2).Finish());
  EXPECT_EQ(dos_only.ParentRecord(), 60u);
  TInodeData none = Parse(RecordBuilder().Finish());
  // With no name at all the parent falls back to record 5, the NTFS root folder.
  EXPECT_EQ(none.ParentRecord(), 5u);
}

TEST(ParseMftAttributesTest, NamedResidentStreamDoesNotReplaceTheUnnamedDataSize) {
  TInodeData inode = Parse(RecordBuilder()
                               .FileName(5, u"a.exe")
                               .Resident(0x80, u"", Bytes(10, 0))
                               .Resident(0x80, u"Zone.Identifier", Bytes(26, 0))
                               .Finish());
  // ResidentSize follows the named stream that came later (26, not the sum 36), so the file's own
  // size has to be read from UnnamedSize.
  EXPECT_EQ(inode.ResidentSize, 26);
  EXPECT_EQ(inode.UnnamedSize, 10);
}

TEST(ParseMftAttributesTest, MalformedAttributesStopTheWalkButKeepWhatWasRead) {
  Bytes record = RecordBuilder().FileName(5, u"kept").FileName(5, u"lost", 2).Finish();
  ASSERT_TRUE(ApplyFixup(record));
  // Second attribute's length runs past the record.
  size_t second = 0x38 + 0x68;  // header and value of the first $FILE_NAME, aligned
  uint32_t huge = 0x10000;
  // Offset 4 of an attribute is its 32-bit length; 0x10000 far exceeds the 0x200 bytes handed to
  // the parser.
  std::memcpy(&record[second + 4], &huge, 4);
  TInodeData inode;
  inode.Reset(1, 1);
  EXPECT_FALSE(
      ParseMftAttributes(inode, nullptr, std::span<const uint8_t>(record).subspan(0x38, 0x200)));
  EXPECT_EQ(inode.LongName.View(), u"kept");
  EXPECT_FALSE(inode.DosName.present);
}

// 0x0A holds the offset of an attribute's name and 0x14 that of its resident value. Both are set
// to 0x03F0, or 1008, beyond the 0x68-byte attribute and the 0x100-byte slice.
TEST(ParseMftAttributesTest, NameAndValueOffsetsOutsideTheAttributeAreRejected) {
  for (size_t field : {size_t(0x0A), size_t(0x14)}) {
    Bytes record = RecordBuilder().FileName(5, u"name").Finish();
    ASSERT_TRUE(ApplyFixup(record));
    record[0x38 + 9] = field == 0x0A ? 3 : 0;  // give it a name for the name case
    record[0x38 + field] = 0xF0;
    record[0x38 + field + 1] = 0x03;
    TInodeData inode;
    inode.Reset(1, 1);
    EXPECT_FALSE(
        ParseMftAttributes(inode, nullptr, std::span<const uint8_t>(record).subspan(0x38, 0x100)));
    EXPECT_FALSE(inode.LongName.present);
  }
}

TEST(DecodeDataRunsTest, RunListCases) {
  struct Case {
    const char* what;
    Bytes runs;
    bool ok;
    std::vector<TRunNode> nodes;
    uint64_t clusters;
  };
  // The low half of a run's first byte counts its length bytes, the high half its offset bytes.
  // Offsets are signed and relative to the previous run: 0x40 followed by 0xF0 (-16) gives 0x30.
  // NextVcn is the cluster after the run, so lengths 4 and 2 give 4 and 6. A sparse run has no
  // offset, gets LCN -1 and adds nothing to ClusterTotal.
  const Case cases[] = {
      {"one run", {0x21, 0x18, 0x34, 0x56, 0x00}, true, {{0x5634, 0x18}}, 0x18},
      {"sparse run", {0x01, 0x10, 0x00}, true, {{-1, 0x10}}, 0},
      {"negative offset",
       {0x11, 0x04, 0x40, 0x11, 0x02, 0xF0, 0x00},
       true,
       {{0x40, 4}, {0x30, 6}},
       6},
      {"ends early", {0x21, 0x18, 0x34}, false, {}, 0},
      {"no terminator", {0x11, 0x01, 0x02}, false, {{2, 1}}, 1},
      {"length field too wide", {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, false, {}, 0},
      {"zero length", {0x11, 0x00, 0x05, 0x00}, false, {}, 0},
      {"LCN below zero", {0x11, 0x01, 0xF0, 0x00}, false, {}, 0},
  };
  for (const Case& c : cases) {
    TInodeData inode;
    inode.Reset(1, 1);
    EXPECT_EQ(DecodeDataRuns(inode, u"", 0x80, 0, 0, 0, c.runs), c.ok) << c.what;
    const TNtfsStream* s = inode.FirstStream();
    // The stream exists even when its run list is refused, and keeps the runs decoded before the
    // error.
    ASSERT_TRUE(s) << c.what;
    ASSERT_EQ(s->Runs.size(), c.nodes.size()) << c.what;
    for (size_t i = 0; i < c.nodes.size(); ++i) {
      EXPECT_EQ(s->Runs[i].Lcn, c.nodes[i].Lcn) << c.what;
      EXPECT_EQ(s->Runs[i].NextVcn, c.nodes[i].NextVcn) << c.what;
    }
    EXPECT_EQ(s->ClusterTotal, c.clusters) << c.what;
  }
}

TEST(DecodeDataRunsTest, ExtentsContinueTheStreamOrAreDropped) {
  TInodeData inode;
  inode.Reset(1, 1);
  ASSERT_TRUE(DecodeDataRuns(inode, u"S", 0x80, 0, 100, 0, Bytes{0x11, 0x04, 0x10, 0x00}));
  // The first extent covers clusters 0 to 3, so one starting at 4 continues it, and the name
  // matches without regard to case. The next would have to start at 6, so the one at 9 is refused
  // and adds no run. RealSize stays at the first extent's 100.
  EXPECT_TRUE(DecodeDataRuns(inode, u"s", 0x80, 0, 0, 4, Bytes{0x11, 0x02, 0x10, 0x00}));
  EXPECT_FALSE(DecodeDataRuns(inode, u"S", 0x80, 0, 0, 9, Bytes{0x11, 0x02, 0x10, 0x00}));
  ASSERT_EQ(inode.StreamCount(), 1u);
  EXPECT_EQ(inode.FirstStream()->Runs.size(), 2u);
  EXPECT_EQ(inode.FirstStream()->RealSize, 100);
}

TEST(StreamDisplayNameTest, Cases) {
  auto stream = [](uint16_t type, const char16_t* name) {
    TNtfsStream s;
    s.Type = type;
    s.Name = name;
    return s;
  };
  struct Case {
    const char16_t* long_name;
    const char16_t* dos_name;
    std::optional<TNtfsStream> stream;
    const char16_t* expected;
  };
  // A stream adds its name and type to the file name, except for the unnamed data and the $I30
  // index parts of a folder. A type without a known name leaves that part empty, hence ":x:" when
  // the file has no name either.
  const Case cases[] = {
      {u"report.doc", u"", std::nullopt, u"report.doc"},
      {u"", u"REPORT.DOC", std::nullopt, u"REPORT.DOC"},
      {u"report.doc", u"", stream(0x80, u""), u"report.doc"},
      {u"report.doc", u"", stream(0x80, u"Zone.Identifier"), u"report.doc:Zone.Identifier:$DATA"},
      {u"big", u"", stream(0xA0, u"$I30"), u"big"},
      {u"big", u"", stream(0xB0, u"$I30"), u"big"},
      {u"link", u"", stream(0xC0, u""), u"link::$REPARSE_POINT"},
      {u"odd", u"", stream(0x1234, u""), u"odd"},
      {u"", u"", stream(0x1234, u"x"), u":x:"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StreamDisplayName(c.long_name, c.dos_name, c.stream ? &*c.stream : nullptr),
              c.expected);
  EXPECT_EQ(AttrTypeName(0x100), u"$LOGGED_UTILITY_STREAM");
  EXPECT_EQ(AttrTypeName(0x110), u"");
}

}  // namespace
}  // namespace vt::engine
