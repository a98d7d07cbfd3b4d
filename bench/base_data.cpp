// Costs that scale with the data: a FAT entry's three time stamps, each a DOS date turned into a
// UTC FILETIME; a language-file lookup, done for every caption; a settings read, which parses
// the whole settings file each time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "base/file_io.h"
#include "base/file_time.h"
#include "base/ini_file.h"
#include "base/mem_ini_file.h"

using namespace vt::base;

namespace {

void BM_DosDateToUtc(benchmark::State& state) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  uint16_t date = uint16_t((2019 - 1980) << 9 | 7 << 5 | 14);
  uint16_t time = uint16_t(13 << 11 | 45 << 5 | 12);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LocalFileTimeToFileTime(DosDateTimeToFileTime(date, time)));
    date ^= 1;  // alternate days so nothing is folded away
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DosDateToUtc);

std::string LanguageFile(int keys) {
  std::string text = "[Translation]\r\n";
  for (int i = 0; i < keys; ++i)
    text +=
        "FrmRSMain.control" + std::to_string(i) + ".caption=Caption " + std::to_string(i) + "\r\n";
  return text;
}

void BM_MemIniLookup(benchmark::State& state) {
  MemIniFile ini = MemIniFile::FromBytes(LanguageFile(500));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ini.ReadString(u"translation", u"FrmRSMain.Control250.caption", u"default"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemIniLookup);

void BM_ProfileRead(benchmark::State& state) {
  char path[] = "/tmp/vt-bench-XXXXXX";
  int fd = mkstemp(path);
  close(fd);
  String file = FromUtf8(path);
  std::string text = "[Settings]\r\nLanguage=English\r\nMsgID=3\r\n[KeyWord]\r\n";
  for (int i = 0; i < state.range(0); ++i) text += "keyword" + std::to_string(i) + "=\r\n";
  ReplaceFileAtomically(file, text);
  IniFile ini(file);
  for (auto _ : state) benchmark::DoNotOptimize(ini.ReadInteger(u"Settings", u"MsgID", 0));
  state.SetItemsProcessed(state.iterations());
  unlink(path);
}
BENCHMARK(BM_ProfileRead)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
