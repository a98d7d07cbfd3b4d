// The time the crash reporter takes to name an address from an ELF file's symbol tables (code
// that no symbol data and no export names, the first function of the report's listing):
//   - in the release program's own binary (93 MB with its debug data), or the given file;
//   - in two damaged files of about 4 MB built here, which cost a reader that copies every
//     nearer name or reads every table a header names time that grows with the square of the
//     file: 150,000 symbols that each lie nearer than the one before and share one 256 KiB name,
//     and 65,000 section headers that all name one table of 20,000 symbols.
//   elf_symbol_lookup [benchmark flags] [ELF_FILE]
#include <benchmark/benchmark.h>
#include <elf.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "crash/core/elf_symbols.h"

namespace {

std::string g_program;
uint64_t g_program_size = 0;

void BM_ProgramBinary(benchmark::State& state) {
  uint64_t turn = 0, named = 0;
  for (auto _ : state) {
    // Addresses spread over the file: a program's code addresses lie near its file offsets.
    const uint64_t relative = g_program_size / 17 * (1 + turn++ % 16);
    std::string name;
    uint64_t start = 0, size = 0;
    named += vt::crash::NearestSymbolInElfFile(g_program.c_str(), relative, name, start, size);
  }
  state.counters["file_MB"] = double(g_program_size) / 1e6;
  state.counters["named"] = benchmark::Counter(double(named), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProgramBinary)->Unit(benchmark::kMillisecond);

template <typename T>
void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A file of `symbols` functions at 1, 2, 3 … named `name_length` bytes of one shared name, and
// `tables` section headers that all name their one symbol table.
std::string DamagedFile(uint32_t symbols, uint32_t name_length, uint32_t tables) {
  const uint64_t symbols_at = sizeof(Elf64_Ehdr), names_at = symbols_at + uint64_t(symbols) * 24;
  const uint64_t names_size = name_length + 2, headers_at = names_at + names_size;
  std::string out;
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_shoff = headers_at;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = uint16_t(2 + tables);
  Put(out, header);
  for (uint32_t i = 0; i < symbols; ++i) {
    Elf64_Sym sym{};
    sym.st_name = 1;
    sym.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
    sym.st_shndx = 1;
    sym.st_value = i + 1;
    Put(out, sym);
  }
  out += '\0';
  out.append(name_length, 'f');
  out += '\0';
  Put(out, Elf64_Shdr{});
  Elf64_Shdr names{};
  names.sh_type = SHT_STRTAB;
  names.sh_offset = names_at;
  names.sh_size = names_size;
  Put(out, names);
  Elf64_Shdr table{};
  table.sh_type = SHT_SYMTAB;
  table.sh_offset = symbols_at;
  table.sh_size = uint64_t(symbols) * 24;
  table.sh_entsize = sizeof(Elf64_Sym);
  table.sh_link = 1;
  for (uint32_t i = 0; i < tables; ++i) Put(out, table);
  return out;
}

void Lookup(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    std::string name;
    uint64_t start = 0, size = 0;
    if (!vt::crash::NearestSymbolInElf(file, ~uint64_t(0), name, start, size))
      state.SkipWithError("nothing named");
    benchmark::DoNotOptimize(name.data());
  }
  state.counters["file_MB"] = double(file.size()) / 1e6;
}

void BM_NearerAndNearerWithOneLongName(benchmark::State& state) {
  static const std::string file = DamagedFile(150000, 262144, 1);
  Lookup(state, file);
}
BENCHMARK(BM_NearerAndNearerWithOneLongName)->Unit(benchmark::kMillisecond);

void BM_ManyHeadersNameOneTable(benchmark::State& state) {
  static const std::string file = DamagedFile(20000, 16, 65000);
  Lookup(state, file);
}
BENCHMARK(BM_ManyHeadersNameOneTable)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_program = argc > 1 ? argv[1] : "build/release/velltarvik";
  struct stat st {};
  if (stat(g_program.c_str(), &st) != 0 || st.st_size == 0) {
    std::fprintf(stderr, "no file %s\n", g_program.c_str());
    return 1;
  }
  g_program_size = uint64_t(st.st_size);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
