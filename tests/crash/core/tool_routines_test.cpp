/*
 * Pins the results of small crash-report routines: version facts turned into an edition and a
 * text, decorated names split into name and unit, memory and module lookups, tick differences and
 * version words. The version and name cases are mainly tables of fixed input and expected output.
 * The running-system, memory and module tests ask the live process instead, through pages they map
 * themselves, the address of a linked-in function and a local variable. The tests share no fixture
 * or variable.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "crash/core/memory_map.h"
#include "crash/core/module_paths.h"
#include "crash/core/os_version_record.h"
#include "crash/core/tool_routines.h"
#include "crash/core/undecorate.h"

namespace vt::crash {
namespace {

TEST(OsVersionRecord, EditionsAndDisplayTexts) {
  struct Case {
    OsVersionFacts facts;
    uint8_t edition;
    const char16_t* text;
  };
  // The platform keeps its default here, which has to mean NT. Product type 1 gives the
  // workstation name and 2 or 3 the server one: 6.0 is Windows Vista with 1 and Windows 2008 with
  // 2.
  auto nt = [](uint32_t major, uint32_t minor, uint8_t product = 1) {
    OsVersionFacts f;
    f.major = major;
    f.minor = minor;
    f.product_type = product;
    return f;
  };
  auto w9x = [](uint32_t minor, uint32_t build, uint32_t major = 4) {
    OsVersionFacts f;
    f.platform = 1;
    f.major = major;
    f.minor = minor;
    f.build = build;
    return f;
  };
  OsVersionFacts seven = nt(6, 1);
  seven.is_64bit = true;
  seven.service_pack = u"Service Pack 1";
  seven.service_pack_major = 1;
  OsVersionFacts xp_mc = nt(5, 1);
  xp_mc.media_center = true;
  xp_mc.tablet_pc = true;
  OsVersionFacts vista_mc = nt(6, 0);
  vista_mc.media_center = true;
  // The R2 flag changes the text of 5.2 but not its edition, which stays 11.
  OsVersionFacts r2 = nt(5, 2, 3);
  r2.r2 = true;
  r2.starter = true;
  const Case cases[] = {
      {seven, 14, u"Windows 7 x64 Service Pack 1"},
      {nt(5, 2), 10, u"Windows XP"},
      {nt(5, 2, 3), 11, u"Windows 2003"},
      {r2, 11, u"Windows 2003 R2 Starter"},
      {xp_mc, 10, u"Windows XP Tablet PC Media Center"},
      {vista_mc, 12, u"Windows Vista"},  // no " Media Center" from Vista on
      {nt(3, 51), 7, u"Windows NT 3"},
      {nt(4, 0), 8, u"Windows NT 4"},
      {nt(5, 0), 9, u"Windows 2000"},
      {nt(6, 0, 2), 13, u"Windows 2008"},
      {nt(6, 1, 3), 15, u"Windows 2008 R2"},
      {nt(6, 2), 16, u"Windows 8"},
      {nt(6, 2, 2), 17, u"Windows Server 8"},
      {nt(6, 3), 18, u"Windows NT New"},
      {nt(10, 0), 18, u"Windows NT New"},
      {w9x(0, 950), 1, u"Windows 95"},
      {w9x(0, 1111), 2, u"Windows 95 OSR-2"},
      {w9x(10, 1998), 3, u"Windows 98"},
      {w9x(10, 2222), 4, u"Windows 98 SE"},
      {w9x(10, 3000), 5, u"Windows ME"},
      {w9x(90, 3000), 5, u"Windows ME"},
      {w9x(91, 0), 6, u"Windows 9x New"},
      {w9x(0, 0, 5), 6, u"Windows 9x New"},
      {w9x(0, 0, 3), 0, u"None"},
  };
  for (const Case& c : cases) {
    const OsVersionRecord r = MakeOsVersionRecord(c.facts);
    EXPECT_EQ(r.edition, c.edition) << r.major << "." << r.minor;
    EXPECT_EQ(r.display_text, c.text);
    // The edition of the other family stays 0, so one record can't claim both families.
    EXPECT_EQ(r.is_nt ? r.edition_9x : r.edition_nt, 0);
  }
  EXPECT_EQ(MakeOsVersionRecord(seven).service_pack_number, 1u);
  // Only the low word counts as the build on 9x: 0x0A0A08CE gives 0x08CE, or 2254.
  EXPECT_EQ(MakeOsVersionRecord(w9x(10, 0x0A0A08CE)).build, 0x08CEu);
}

TEST(OsVersionRecord, TheRunningSystemIsReportedAsWindows10) {
  const OsVersionRecord& r = GetOsVersionRecord();
  EXPECT_EQ(r.major, 10u);
  EXPECT_TRUE(r.is_nt);
  EXPECT_TRUE(r.is_64bit);
  EXPECT_EQ(r.display_text, u"Windows NT New x64");
}

TEST(UndecorateName, Table) {
  struct Case {
    const char* in;
    bool changed;
    const char* out;
    const char* unit;
  };
  // The result tells of a leading `@`, not of a different text: `@x` counts as changed. In
  // `@Unit@TForm@Click$qqrv` the unit and the tail from `$` on go, and the remaining `@` turns
  // into a dot.
  const Case cases[] = {
      {"@Unit@TForm@Click$qqrv", true, "TForm.Click", "Unit"},
      {"@Unit@TFoo@$bdtr$qqrv", true, "TFoo.Destroy", "Unit"},
      {"@Unit@TFoo@$bctr$qqrv", true, "TFoo.Create", "Unit"},
      {"@Unit@Ns::Cls@Meth$qv", true, "Ns.Cls.Meth", "Unit"},
      {"@Func$qv", true, "Func", ""},
      {"@x", true, "@x", ""},
      {"@U@$xp", true, "U.Create", ""},  // nothing but the unit: it is not taken as one
      {"plain$name", false, "plain$name", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    // The stale unit shows that it is cleared even when the name is left alone.
    std::string name = c.in, unit = "stale";
    EXPECT_EQ(UndecorateNameA(name, unit), c.changed) << c.in;
    EXPECT_EQ(name, c.out) << c.in;
    EXPECT_EQ(unit, c.unit) << c.in;
    std::u16string wide(c.in, c.in + std::char_traits<char>::length(c.in)), wide_unit;
    UndecorateName(wide, wide_unit);
    EXPECT_EQ(wide, std::u16string(name.begin(), name.end()));
  }
}

TEST(MemoryMap, ReadableRanges) {
  const long page = sysconf(_SC_PAGESIZE);
  auto* mem = static_cast<uint8_t*>(
      mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  ASSERT_EQ(mprotect(mem + 2 * page, page, PROT_NONE), 0);  // a guard page behind
  EXPECT_TRUE(IsReadableRange(mem, 2 * page));
  EXPECT_TRUE(IsReadableRange(mem + page, page));
  // One byte more reaches the guard page: the whole range has to be readable, not just its start.
  EXPECT_FALSE(IsReadableRange(mem + page, page + 1));
  EXPECT_FALSE(IsReadableRange(mem + 2 * page, 1));
  EXPECT_FALSE(IsReadableRange(nullptr, 1));
  munmap(mem, 3 * page);
  // The same address answered true before, so a remembered answer would fail here.
  EXPECT_FALSE(IsReadableRange(mem, 1));
}

TEST(MemoryMap, TheModuleOfOurOwnCode) {
  uintptr_t base = 1;
  std::u16string path;
  ASSERT_TRUE(ModuleOfAddress(reinterpret_cast<const void*>(&IsReadableRange), base, path));
  EXPECT_EQ(path, GetModulePath(0));
  const auto ranges = ModuleImageRanges(base);
  const auto code = reinterpret_cast<uintptr_t>(&IsReadableRange);
  bool in_code = false, has_data = false;
  for (const ImageRange& r : ranges) {
    // The ranges are half-open, and the one holding the function has to be code without being
    // writable; writable data must come from another range.
    if (code >= r.start && code < r.end) in_code = r.code && !r.writable;
    has_data = has_data || r.writable;
  }
  EXPECT_TRUE(in_code);
  EXPECT_TRUE(has_data);
  static int stack_is_no_module;
  (void)stack_is_no_module;
  int on_stack = 0;
  EXPECT_FALSE(ModuleOfAddress(&on_stack, base, path));
  EXPECT_TRUE(ModuleImageRanges(12345).empty());
}

TEST(Ticks, DifferenceAcrossTheWrap) {
  // Unsigned subtraction carries over the wrap: from 0xFFFFFFFB it is 5 ticks to 0 and 5 more to
  // 5.
  EXPECT_EQ(TicksBetween(5, 0xFFFFFFFBu), 10u);
  EXPECT_EQ(TicksBetween(1000, 400), 600u);
  const uint32_t before = TickCount32();
  EXPECT_LT(TicksSince(before), 1000u);
}

TEST(ToolRoutines, VersionWordsAndPaths) {
  // Both words read high half first: 0x00060083 is 6 and 0x83, which is 131.
  EXPECT_EQ(VersionWordsText(0x00020002, 0x00060083), "2.2.6.131");
  EXPECT_EQ(VersionWordsTextW(0xFFFF0000, 1), u"65535.0.0.1");
  EXPECT_EQ(ShortPathOf(u"/opt/vt/"), u"/opt/vt");
  EXPECT_EQ(LongPathOf(u"/opt/vt"), u"/opt/vt");
}

}  // namespace
}  // namespace vt::crash
