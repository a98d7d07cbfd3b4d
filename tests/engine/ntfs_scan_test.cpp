/*
 * Builds one NTFS image that holds many kinds of entries, scans it once for the whole suite and
 * checks the names, paths, sizes and marks of the records that come out. Tests that need a damaged
 * volume take a copy of the image, patch its bytes on disk and scan the copy. Record numbers found
 * in the shared scan are good for these copies, since they start out with the same bytes. Tests
 * that scan again or add a record use a ScannedImage of their own, so the shared one stays as the
 * other tests expect it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/le.h"
#include "engine/boot_sector.h"
#include "engine/ntfs_scan_file.h"
#include "engine/support/ntfs_image.h"
#include "engine/support/record_builder.h"

namespace vt::engine {
namespace {

using vt::test::ScannedImage;

// 255 characters is the longest name NTFS allows.
const std::string kLongName(255, 'L');

// One volume with every kind of entry the scanner must name, size and place.
std::string MainScript() {
  // A line that adds a stream, a link or a DOS name comes after the line that makes its file. One
  // literal is split after \xB6 because the escape would otherwise take in the d that follows, a
  // hex digit. Namespace 2 is the DOS namespace, so dosonly has no long name at all. The forty
  // long links to target.txt need more room than one record has, which forces an attribute list.
  return "mkdir\t/Docs\n"
         "mkdir\t/Docs/A\n"
         "mkdir\t/Docs/A/B\n"
         "mkdir\t/Docs/A/B/C\n"
         "file\t/Docs/A/B/C/deep.txt\t7\n"
         "file\t/Docs/small.txt\t100\n"
         "file\t/Docs/big.bin\t100000\n"
         "file\t/Docs/\xC3\x9Cn\xC3\xAF c\xC3\xB6"
         "d\xC3\xA9 \xE5\x90\x8D\xE5\x89\x8D.txt\t3\n"
         "file\t/Docs/\xF0\x9F\x98\x80.txt\t1\n"
         "file\t/Docs/" +
         kLongName +
         "\t2\n"
         "file\t/Docs/marked.exe\t10\n"
         "stream\t/Docs/marked.exe\tZone.Identifier\t26\n"
         "file\t/Docs/streamed.dat\t10\n"
         "stream\t/Docs/streamed.dat\tbig\t50000\n"
         "file\t/Docs/both.dat\t20000\n"
         "stream\t/Docs/both.dat\tthumbs\t30000\n"
         "file\t/Docs/Long Name One.txt\t5\n"
         "dosname\t/Docs/Long Name One.txt\tLONGNA~1.TXT\n"
         "file\t/Docs/Long Name Two.txt\t5\n"
         "dosname\t/Docs/Long Name Two.txt\tLONGNA~2.TXT\n"
         "swapnames\t/Docs/Long Name Two.txt\n"
         "file\t/Docs/dosonly\t4\n"
         "namespace\t/Docs/dosonly\t2\n"
         "mkdir\t/Links\n"
         "file\t/Docs/linked.txt\t9\n"
         "link\t/Docs/linked.txt\t/Links/alias.txt\n"
         "mkdir\t/Many\n"
         "many\t/Many\t300\tm\t0\n"
         "mkdir\t/Hard\n"
         "file\t/Hard/target.txt\t11\n"
         "links\t/Hard/target.txt\t/Hard\t40\tlink_with_a_rather_long_name_\n";
}

// Making, filling and scanning the image happens once for the suite, so the results are static and
// the tests must leave them unchanged.
class NtfsScanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vt::test::TempDir;
    image_ = dir_->File("main.img");
    ASSERT_TRUE(vt::test::MakeNtfsImage(image_, 12));
    ASSERT_TRUE(vt::test::FillImage(image_, MainScript()));
    scan_ = new ScannedImage(image_);
  }
  static void TearDownTestSuite() {
    // The scan goes before the directory that holds its image file.
    delete scan_;
    delete dir_;
  }
  // A copy of the main image to patch.
  static std::string Copy(const std::string& name) {
    std::string copy = dir_->File(name);
    // Names can be used again, as the boot sector test does in its loop; each call restores the
    // unpatched bytes.
    std::filesystem::copy_file(image_, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
  }

  static vt::test::TempDir* dir_;
  static std::string image_;
  static ScannedImage* scan_;
};
vt::test::TempDir* NtfsScanTest::dir_;
std::string NtfsScanTest::image_;
ScannedImage* NtfsScanTest::scan_;

TEST_F(NtfsScanTest, RootIsListedUnderTheDriveAndMetadataIsNot) {
  // NTFS gives record 5 to the root folder. The records around it, up to 15, belong to the
  // metadata files.
  const TFileInfo* root = scan_->ByRecord(5);
  ASSERT_TRUE(root);
  // The root takes the whole mount point as its Name, so paths built from it begin with the drive.
  EXPECT_EQ(root->Name, u"/mnt/fx");
  EXPECT_EQ(root->Path, u"/mnt/fx");
  EXPECT_TRUE(root->Directory);
  for (uint64_t n = 0; n <= 16; ++n)
    if (n != 5) {
      EXPECT_FALSE(scan_->ByRecord(n)) << n;
    }
  // The name is returned by pointer, and a null one means that it is not known yet.
  ASSERT_TRUE(scan_->Disk().Scanner()->RootName());
  EXPECT_EQ(*scan_->Disk().Scanner()->RootName(), u"/mnt/fx");
}

TEST_F(NtfsScanTest, FoldersHoldTheirOwnPathAndFilesTheirFolders) {
  // A null name leaves the Name unchecked; for those rows it is enough that the record is found by
  // its full path.
  struct Case {
    const char16_t* full_path;
    const char16_t* name;
    const char16_t* path;
    bool directory;
  };
  const Case cases[] = {
      {u"/mnt/fx/Docs", u"Docs", u"/mnt/fx/Docs", true},
      {u"/mnt/fx/Docs/A/B/C", u"C", u"/mnt/fx/Docs/A/B/C", true},
      {u"/mnt/fx/Docs/A/B/C/deep.txt", u"deep.txt", u"/mnt/fx/Docs/A/B/C/", false},
      {u"/mnt/fx/Docs/\u00DCn\u00EF c\u00F6d\u00E9 \u540D\u524D.txt", nullptr, u"/mnt/fx/Docs/",
       false},
      {u"/mnt/fx/Docs/\U0001F600.txt", nullptr, u"/mnt/fx/Docs/", false},
      {u"/mnt/fx/Many", u"Many", u"/mnt/fx/Many", true},
  };
  for (const Case& c : cases) {
    const TFileInfo* r = scan_->Find(c.full_path);
    ASSERT_TRUE(r) << base::ToUtf8(c.full_path);
    if (c.name) {
      EXPECT_EQ(r->Name, c.name);
    }
    // A file's Path is its folder with a closing slash, so Path and Name joined give the full
    // path. A folder's Path already contains its name.
    EXPECT_EQ(r->Path, c.path);
    EXPECT_EQ(r->Directory, c.directory);
    EXPECT_TRUE(r->InUse);
    EXPECT_EQ(r->SystemMark, 0);
  }
  EXPECT_TRUE(scan_->Find(u"/mnt/fx/Docs/" + base::FromUtf8(kLongName)));
  // Files of one folder share one stored path.
  const TFileInfo* a = scan_->Find(u"/mnt/fx/Docs/small.txt");
  const TFileInfo* b = scan_->Find(u"/mnt/fx/Docs/big.bin");
  ASSERT_TRUE(a && b);
  // SameStorage asks for one shared copy and not just equal text, which is what keeps large
  // folders cheap.
  EXPECT_TRUE(a->Path.SameStorage(b->Path));
}

TEST_F(NtfsScanTest, SizesComeFromTheUnnamedData) {
  struct Case {
    const char16_t* full_path;
    int64_t size;
    bool allocated;
  };
  const Case cases[] = {
      {u"/mnt/fx/Docs/small.txt", 100, false},    // resident
      {u"/mnt/fx/Docs/big.bin", 100000, true},    // non-resident
      {u"/mnt/fx/Docs/marked.exe", 10, false},    // small named stream beside it
      {u"/mnt/fx/Docs/streamed.dat", 10, false},  // large named stream after resident data
      {u"/mnt/fx/Docs/both.dat", 20000, true},    // both non-resident, stream last
  };
  for (const Case& c : cases) {
    const TFileInfo* r = scan_->Find(c.full_path);
    ASSERT_TRUE(r) << base::ToUtf8(c.full_path);
    EXPECT_EQ(r->Size, c.size) << base::ToUtf8(c.full_path);
    if (c.allocated) {
      // Allocation goes in whole clusters, so it is at least the size: with clusters of 4096
      // bytes, 100000 bytes take 102400.
      EXPECT_GE(r->AllocatedSize, c.size);
    } else {
      // Resident data lies inside the record and takes no clusters.
      EXPECT_EQ(r->AllocatedSize, 0);
    }
  }
  // Every file the script makes has unnamed data, so no record should be named after a stream
  // here. The opposite case is tested with a built record further down.
  for (const auto& [path, r] : scan_->All())
    EXPECT_EQ(path.find(u":$DATA"), std::u16string::npos) << base::ToUtf8(path);
}

// A DOS name loses to a long one whichever comes first in the record. It counts for dosonly, where
// it is the sole name.
TEST_F(NtfsScanTest, DosNamesAreUsedOnlyWithoutALongName) {
  EXPECT_TRUE(scan_->Find(u"/mnt/fx/Docs/Long Name One.txt"));
  EXPECT_TRUE(scan_->Find(u"/mnt/fx/Docs/Long Name Two.txt"));  // DOS name first in the record
  EXPECT_FALSE(scan_->Find(u"/mnt/fx/Docs/LONGNA~1.TXT"));
  EXPECT_FALSE(scan_->Find(u"/mnt/fx/Docs/LONGNA~2.TXT"));
  EXPECT_TRUE(scan_->Find(u"/mnt/fx/Docs/dosonly"));
}

TEST_F(NtfsScanTest, AHardLinkIsListedOnceInTheFolderOfItsOwnName) {
  const TFileInfo* in_docs = scan_->Find(u"/mnt/fx/Docs/linked.txt");
  const TFileInfo* in_links = scan_->Find(u"/mnt/fx/Links/alias.txt");
  // Compares two truth values, so exactly one of the links must be found. Either one is accepted.
  ASSERT_NE(in_docs == nullptr, in_links == nullptr);
  // These paths would come from pairing the name of one link with the folder of the other.
  EXPECT_FALSE(scan_->Find(u"/mnt/fx/Docs/alias.txt"));
  EXPECT_FALSE(scan_->Find(u"/mnt/fx/Links/linked.txt"));
}

TEST_F(NtfsScanTest, AFileWithAnAttributeListIsStillFoundOnce) {
  const TFileInfo* target = scan_->Find(u"/mnt/fx/Hard/target.txt");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->Size, 11);
  // Check that the fixture really has an attribute list.
  uint32_t size = 0;
  // The test reads the raw record from the image, because the scan result does not show how the
  // attributes were stored.
  uint64_t at = vt::test::RecordOffset(image_, target->Record, &size);
  std::vector<uint8_t> record = vt::test::ReadFileBytes(image_, at, size);
  ASSERT_TRUE(ApplyFixup(record));
  RecordHeader h;
  ASSERT_TRUE(ReadRecordHeader(record, h));
  TInodeData inode;
  inode.Reset(target->Record, h.flags);
  // The span ends at the bytes in use, so what lies unused behind them is not parsed.
  ParseMftAttributes(inode, nullptr,
                     std::span<const uint8_t>(record).subspan(h.first_attribute,
                                                              h.bytes_in_use - h.first_attribute));
  // Without this check the test could pass on a plain record and prove nothing about attribute
  // lists.
  EXPECT_TRUE(inode.HasAttributeList);
  size_t in_hard = 0;
  for (const auto& [path, r] : scan_->All())
    if (path.starts_with(u"/mnt/fx/Hard/")) ++in_hard;
  // The file has 41 names in this folder, some in other records. Neither further names nor those
  // records may add an entry.
  EXPECT_EQ(in_hard, 1u);
}

TEST_F(NtfsScanTest, AFolderWithANonResidentIndexKeepsItsName) {
  // 300 entries do not fit in the index root inside the record, so the folder also has an index in
  // clusters. That must not disturb its name.
  const TFileInfo* many = scan_->Find(u"/mnt/fx/Many");
  ASSERT_TRUE(many);
  EXPECT_EQ(many->Name, u"Many");
  size_t files = 0;
  for (const auto& [path, r] : scan_->All())
    if (path.starts_with(u"/mnt/fx/Many/m")) ++files;
  EXPECT_EQ(files, 300u);
}

TEST_F(NtfsScanTest, MetadataFolderContentsCarryTheSystemMark) {
  size_t marked = 0;
  for (const auto& [path, r] : scan_->All()) {
    // The closing slash limits this to what lies inside $Extend. The folder itself is one of the
    // low records that the scan does not list.
    bool in_extend = path.starts_with(u"/mnt/fx/$Extend/");
    EXPECT_EQ(r->SystemMark, in_extend ? 1 : 0) << base::ToUtf8(path);
    marked += in_extend;
  }
  // If nothing were found in $Extend, the loop above would pass without having tested the mark.
  EXPECT_GT(marked, 0u);
}

TEST_F(NtfsScanTest, ASecondScanChangesNothing) {
  // A scan of its own, since RunScan is called once more on it. The first scan has already run by
  // the time Count is read.
  ScannedImage again(image_);
  size_t count = again.Count();
  again.Disk().RunScan();
  EXPECT_EQ(again.Disk().Items.size(), count);
}

TEST_F(NtfsScanTest, ThreadedStopEndsTheScanCleanly) {
  for (int round = 0; round < 3; ++round) {
    TDiskObject disk(image_, u"/mnt/fx");
    ASSERT_TRUE(disk.Scanner());
    std::thread scan([&] { disk.RunScan(); });
    // Round 0 is left to run. In the others the stop may come at any point, even after the last
    // record, so both outcomes below are accepted and the root's name tells them apart.
    if (round > 0) disk.Scanner()->Stop();
    scan.join();
    disk.Lock();
    bool finished = disk.Scanner()->RootName() != nullptr;
    if (finished) {
      // These checks are EXPECT and not ASSERT because an early return would leave the disk
      // locked.
      EXPECT_EQ(disk.Items.size(), scan_->Count());
      EXPECT_EQ(disk.Scanner()->Progress(), 100u);
    } else {
      // A stopped scan may hold fewer records, but none that a full scan would not count.
      EXPECT_LE(disk.Items.size(), scan_->Count());
    }
    disk.Unlock();
  }
}

TEST_F(NtfsScanTest, WithoutAMountPointRecordsReadUnderTheDeviceName) {
  // With an empty mount point the file name of the image and a colon stand in for the drive, for
  // the root's Name as well as for paths.
  ScannedImage plain(image_, u"");
  EXPECT_TRUE(plain.Find(u"main.img:/Docs/small.txt"));
  EXPECT_EQ(plain.ByRecord(5)->Name, u"main.img:");
}

TEST_F(NtfsScanTest, ARecordWithoutUnnamedDataIsNamedByItsStream) {
  ScannedImage scan(image_);
  auto* scanner = static_cast<TNTFSScanFile*>(scan.Disk().Scanner());
  // The last slot must be empty, so that the built record does not replace a scanned one.
  uint64_t free_slot = scanner->SlotCount() - 1;
  ASSERT_FALSE(scanner->Slot(free_slot));
  // The run list 11 02 20 00 is one run of 2 clusters at cluster 32, which agrees with the 8192
  // allocated bytes at 4096 each. Since the one data attribute is named, both the name and the
  // sizes have to come from the stream.
  std::vector<uint8_t> record =
      vt::test::RecordBuilder(1024)
          .FileName(5, u"report.doc")
          .NonResident(0x80, u"Extra", {0x11, 0x02, 0x20, 0x00}, 5000, 8192)
          .Finish();
  ASSERT_TRUE(ApplyFixup(record));
  TFileInfo* r = scanner->AddRecord(record, free_slot);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Name, u"report.doc:Extra:$DATA");
  EXPECT_EQ(r->Size, 5000);
  EXPECT_EQ(r->AllocatedSize, 8192);
  EXPECT_EQ(r->ParentRecord, 5u);
}

// Patches the parent reference of the first $FILE_NAME of record `number` in `image`.
void SetParent(const std::string& image, uint64_t number, uint64_t parent) {
  uint32_t size = 0;
  uint64_t at = vt::test::RecordOffset(image, number, &size);
  ASSERT_NE(at, 0u);
  std::vector<uint8_t> record = vt::test::ReadFileBytes(image, at, size);
  // The fixup is undone in a copy that serves just to find the attribute. What goes back to disk
  // is the patch alone, so the protected bytes in the file stay valid.
  std::vector<uint8_t> fixed = record;
  ASSERT_TRUE(ApplyFixup(fixed));
  RecordHeader h;
  ASSERT_TRUE(ReadRecordHeader(fixed, h));
  size_t value = 0;
  ForEachAttribute(
      std::span<const uint8_t>(fixed).subspan(h.first_attribute), [&](const AttributeView& a) {
        if (a.type != kAttrFileName) return true;
        // Offset 0x14 of a resident attribute's header tells where its value starts, and a
        // $FILE_NAME value starts with the parent reference.
        value = size_t(a.bytes.data() - fixed.data()) + base::Le16(a.bytes.data() + 0x14);
        return false;
      });
  ASSERT_NE(value, 0u);
  // Six bytes from 503 at the latest end at 508, before the two fixup bytes at 510 of the sector.
  ASSERT_LT(value % 512, 504u);  // clear of a fixup word
  std::vector<uint8_t> ref(6);
  // The low six bytes of a reference are the record number, lowest byte first, so 70 becomes 46 00
  // 00 00 00 00. The two bytes after them hold the sequence number and stay as they are.
  for (int i = 0; i < 6; ++i) ref[i] = uint8_t(parent >> (8 * i));
  vt::test::WriteFileBytes(image, at + value, ref);
}

TEST_F(NtfsScanTest, RecordFailingTheFixupIsSkipped) {
  std::string image = Copy("fixup.img");
  const TFileInfo* small = scan_->Find(u"/mnt/fx/Docs/small.txt");
  uint32_t size = 0;
  uint64_t at = vt::test::RecordOffset(image, small->Record, &size);
  // The last two bytes of a record's first sector must equal its update sequence number. Other
  // bytes there mark the record as partly written.
  vt::test::WriteFileBytes(image, at + 510, {0xEE, 0xEE});
  ScannedImage scan(image);
  EXPECT_FALSE(scan.Find(u"/mnt/fx/Docs/small.txt"));
  EXPECT_TRUE(scan.Find(u"/mnt/fx/Docs/big.bin"));
  // Exactly one record is lost; its neighbours are unaffected.
  EXPECT_EQ(scan.Count(), scan_->Count() - 1);
}

TEST_F(NtfsScanTest, OrphansAndLoopsGetNoPathAndAreNotInUse) {
  std::string image = Copy("broken.img");
  const TFileInfo* a = scan_->Find(u"/mnt/fx/Docs/A");
  const TFileInfo* b = scan_->Find(u"/mnt/fx/Docs/A/B");
  const TFileInfo* links = scan_->Find(u"/mnt/fx/Links");
  ASSERT_TRUE(a && b && links);
  SetParent(image, a->Record, b->Record);  // A under B under A
  uint64_t free_record = scan_->Disk().Items.size() + 1000;
  SetParent(image, links->Record, free_record);  // no such folder
  ScannedImage scan(image);
  int broken = 0;
  for (TFileInfo* r : scan.Disk().Items) {
    // Picks the three patched folders and the direct children of B and Links. Entries further
    // down, such as deep.txt, are not caught here and are checked separately.
    bool below_loop =
        r->Record == a->Record || r->Record == b->Record || r->Record == links->Record;
    below_loop |= r->ParentRecord == b->Record || r->ParentRecord == links->Record;
    if (!below_loop) continue;
    ++broken;
    // Such records stay in Items with their names; what they lack is a path and the in-use state.
    EXPECT_TRUE(r->Path.Empty()) << base::ToUtf8(r->Name.View());
    EXPECT_FALSE(r->InUse) << base::ToUtf8(r->Name.View());
  }
  // A, B, C and Links make four. If the hard link is listed as alias.txt, it is a fifth.
  EXPECT_GE(broken, 4);
  EXPECT_FALSE(scan.Find(u"/mnt/fx/Docs/A/B/C/deep.txt"));
  const TFileInfo* deep = nullptr;
  // Find looks up full paths, and this file no longer has one, so it is searched for by name.
  for (TFileInfo* r : scan.Disk().Items)
    if (r->Name == u"deep.txt") deep = r;
  ASSERT_TRUE(deep);
  EXPECT_TRUE(deep->Path.Empty());
  EXPECT_FALSE(deep->InUse);
  EXPECT_TRUE(scan.Find(u"/mnt/fx/Docs/small.txt"));
}

TEST(NtfsDeepTest, PathsLongerThanNtfsAllowsAreLeftEmpty) {
  vt::test::TempDir dir;
  std::string image = dir.File("deep.img");
  ASSERT_TRUE(vt::test::MakeNtfsImage(image, 8));
  // 140 levels of 250 characters: the 131st folder's path passes 32767 characters.
  ASSERT_TRUE(vt::test::FillImage(image, "mkdir\t/D\nnest\t/D\t140\t250\n"));
  ScannedImage scan(image);
  size_t with_path = 0, without = 0;
  for (TFileInfo* r : scan.Disk().Items) {
    // Just the nested folders have names of 250 characters, so this leaves out everything else on
    // the volume.
    if (r->Name.Size() != 250) continue;
    if (r->Path.Empty()) {
      ++without;
      EXPECT_FALSE(r->InUse);
    } else {
      ++with_path;
      EXPECT_LE(r->Path.Size(), 32767u);
      EXPECT_TRUE(r->Path.View().ends_with(r->Name.View()));
    }
  }
  EXPECT_EQ(with_path + without, 140u);
  // /mnt/fx/D has 9 characters and each level adds 251. Level 130 gives 32639, and level 131 would
  // give 32890, over the limit of 32767.
  EXPECT_EQ(with_path, 130u);
}

TEST_F(NtfsScanTest, AbsurdBootValuesGiveNoScanner) {
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
  };
  // Each row changes one field of the boot sector at its byte offset. E8 03 is 0x03E8, or 1000,
  // which is no power of two. A $MFT at cluster 0xFFFFFF would lie gigabytes beyond a 12 MiB image
  // even with 512-byte clusters.
  const Case cases[] = {
      {"bytes per sector 1000", 0x0B, {0xE8, 0x03}},
      {"sectors per cluster 0", 0x0D, {0x00}},
      {"record size byte 0", 0x40, {0x00}},
      {"MFT past the end", 0x30, {0xFF, 0xFF, 0xFF, 0x00}},
      {"OEM identifier", 0x03, {'X'}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row, so that one wrong field at a time decides the result.
    std::string image = Copy("boot.img");
    vt::test::WriteFileBytes(image, c.at, c.bytes);
    TDiskObject disk(image, u"/mnt/fx");
    EXPECT_EQ(disk.FileSystem, kKindNone) << c.what;
    EXPECT_FALSE(disk.Scanner()) << c.what;
    EXPECT_EQ(disk.Label, kAccessDenied) << c.what;
  }
}

TEST_F(NtfsScanTest, TruncatedImageKeepsWhatCanBeReadAndSaysItIsIncomplete) {
  // The untouched image reads completely, which gives the false result further down its meaning.
  EXPECT_TRUE(scan_->Disk().ReadComplete());
  std::string image = Copy("truncated.img");
  const TFileInfo* small = scan_->Find(u"/mnt/fx/Docs/small.txt");
  uint32_t size = 0;
  uint64_t cut = vt::test::RecordOffset(image, small->Record, &size) + size;
  std::filesystem::resize_file(image, cut);
  ScannedImage scan(image);
  EXPECT_TRUE(scan.Find(u"/mnt/fx/Docs/small.txt"));
  // The last file of the script's run of 300 has a later record than small.txt, so it lies in the
  // part cut off.
  EXPECT_FALSE(scan.Find(u"/mnt/fx/Many/m0000299"));
  for (TFileInfo* r : scan.Disk().Items) EXPECT_LE(r->Record, small->Record);
  EXPECT_FALSE(scan.Disk().ReadComplete());

  std::string tiny = Copy("tiny.img");
  // 4096 bytes keep the boot sector but leave no file records to list.
  std::filesystem::resize_file(tiny, 4096);
  ScannedImage none(tiny);
  EXPECT_EQ(none.Count(), 0u);
  // Too short to be recognised at all, it is not indexed rather than indexed in part.
  EXPECT_TRUE(!none.Disk().Scanner() || !none.Disk().ReadComplete());
}

}  // namespace
}  // namespace vt::engine
