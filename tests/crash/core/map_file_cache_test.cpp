// The cache of module symbol maps: an entry is reused until its module file changes, and a
// holder keeps its entry after the cache has let it go.
#include "crash/core/map_file_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "base/temp_dir.h"

namespace vt::crash {
namespace {

constexpr const char* kMap =
    " Start         Length     Name                   Class\r\n"
    " 0001:00401000 00002000H .text                   CODE\r\n"
    "\r\n"
    "  Address         Publics by Value\r\n"
    "\r\n"
    " 0001:00000010       Main.Start\r\n";

void SetWriteTime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(MapFileCache, AnEntryTurnsStaleWhenItsModuleFileChanges) {
  vt::test::TempDir dir;
  dir.Write("module.so", "code");
  dir.Write("module.map", kMap);
  SetWriteTime(dir.Path("module.so"), 1'700'000'000);
  const std::u16string path = dir.UPath("module.so");
  const MapFilePtr first = GetModuleMapFileOf(0x1000, path);
  ASSERT_TRUE(first->Loaded);
  EXPECT_EQ(GetModuleMapFileOf(0x1000, path), first);
  // Another load address, then another write time: a new entry each time.
  const MapFilePtr moved = GetModuleMapFileOf(0x2000, path);
  EXPECT_NE(moved, first);
  SetWriteTime(dir.Path("module.so"), 1'700'003'600);
  const MapFilePtr changed = GetModuleMapFileOf(0x2000, path);
  EXPECT_NE(changed, moved);
  EXPECT_EQ(GetModuleMapFileOf(0x2000, path), changed);
  // The dropped entries are still whole for whoever holds them.
  EXPECT_EQ(first->PublicAtAddress(0x10).Name, "Main.Start");
  FreeCachedMapFiles();
  EXPECT_EQ(changed->PublicAtAddress(0x10).Name, "Main.Start");
}

TEST(MapFileCache, AModuleWithoutSymbolsIsNotLoaded) {
  vt::test::TempDir dir;
  dir.Write("bare.so", "code");
  const MapFilePtr map = GetModuleMapFileOf(0x1000, dir.UPath("bare.so"));
  EXPECT_FALSE(map->Loaded);
  EXPECT_FALSE(map->PublicAtAddress(0x10).Found);
  AddressDebugInfo info;
  int on_stack = 0;
  EXPECT_FALSE(GetAddressDebugInfo(&on_stack, nullptr, info));
  EXPECT_EQ(info.line, 0);
}

TEST(MapFileCache, ThreadedReadersShareEntriesWhileTheyAreReplaced) {
  vt::test::TempDir dir;
  dir.Write("shared.so", "code");
  dir.Write("shared.map", kMap);
  const std::u16string path = dir.UPath("shared.so");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const MapFilePtr map = GetModuleMapFileOf(0x1000 + 0x1000 * ((i + t) % 2), path);
        EXPECT_EQ(map->PublicAtAddress(0x10).Name, "Main.Start");
        if (i % 50 == 0) FreeCachedMapFiles();
      }
    });
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace
}  // namespace vt::crash
