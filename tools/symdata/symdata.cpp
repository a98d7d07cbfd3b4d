// Makes the program's own symbol data from its ELF symbols and DWARF line tables, in the packed
// format the crash reporter reads from the linked resource "QEL/EXCEPT". Addresses count from
// the program's load address. Function names come from the symbol table, so a program built
// without debug information still gets them; units and lines need DWARF. Each function's unit
// is the file that defines it (its source, or the header of a template or inline function), as
// its DWARF entry says, also in a unity build, whose sources compile as one unit; the rest of a
// unit's code is named after its source. A unit's lines are the rows of its own file: code
// inlined from another file keeps the line of the statement it stands in.
//
//   symdata <program> <output>          writes the symbol data of <program>
//   symdata --check <first> <final>     fails when the code of <final> does not lie where it
//                                       lay in <first>, the program the data was made from
#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "crash/core/symbol_data_writer.h"

namespace {

using vt::crash::SymbolFunction;
using vt::crash::SymbolLine;
using vt::crash::SymbolTables;
using vt::crash::SymbolUnit;

// A line-table row of a source file, kept with its file's name until the units are known.
struct SourceRow {
  uint64_t address;
  int line;
  std::string file;
};

// The code of one function, named after the source file that defines it.
struct FunctionRange {
  uint64_t start, end;
  std::string file;
};

// Code that a function holds inlined from another function: its line there is the call's.
struct InlinedRange {
  uint64_t start, end;
  int call_line;
};

struct ElfFile {
  int fd = -1;
  Elf* elf = nullptr;
  explicit ElfFile(const char* path) {
    elf_version(EV_CURRENT);
    fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) elf = elf_begin(fd, ELF_C_READ, nullptr);
  }
  ~ElfFile() {
    if (elf != nullptr) elf_end(elf);
    if (fd >= 0) close(fd);
  }
};

std::string Demangled(const char* name) {
  int status = 0;
  char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status != 0 || out == nullptr) return name;
  std::string text(out);
  std::free(out);
  return text;
}

std::string BaseName(const char* path) {
  std::string p = path != nullptr ? path : "";
  const size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Defined functions of the symbol table (the dynamic one when the program has none), one name
// per address.
std::vector<SymbolFunction> Functions(Elf* elf) {
  std::map<uint64_t, std::string> by_address;
  for (int pass = 0; pass < 2 && by_address.empty(); ++pass) {
    const uint32_t wanted = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
    for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn != nullptr; scn = elf_nextscn(elf, scn)) {
      GElf_Shdr shdr;
      if (gelf_getshdr(scn, &shdr) == nullptr || shdr.sh_type != wanted) continue;
      Elf_Data* data = elf_getdata(scn, nullptr);
      const size_t count = shdr.sh_entsize != 0 ? shdr.sh_size / shdr.sh_entsize : 0;
      for (size_t i = 0; data != nullptr && i < count; ++i) {
        GElf_Sym sym;
        if (gelf_getsym(data, static_cast<int>(i), &sym) == nullptr) continue;
        const int type = GELF_ST_TYPE(sym.st_info);
        if ((type != STT_FUNC && type != STT_GNU_IFUNC) || sym.st_shndx == SHN_UNDEF ||
            sym.st_value == 0)
          continue;
        const char* name = elf_strptr(elf, shdr.sh_link, sym.st_name);
        if (name != nullptr && *name != '\0') by_address.emplace(sym.st_value, Demangled(name));
      }
    }
  }
  std::vector<SymbolFunction> out;
  for (auto& [address, name] : by_address)
    out.push_back({static_cast<uint32_t>(address), std::move(name)});
  return out;
}

void UnitRanges(Dwarf_Die* cu, const std::string& name, std::vector<SymbolUnit>& units) {
  Dwarf_Addr base = 0, start = 0, end = 0;
  ptrdiff_t offset = 0;
  while ((offset = dwarf_ranges(cu, offset, &base, &start, &end)) > 0) {
    if (end > start && start != 0)
      units.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start), name});
  }
}

// A unit of a unity build (CMake's unity_<n>_cxx.cxx) only includes its sources, which are the
// program's units: each row of one of them belongs to that unit, and rows of headers between
// them to the unit before.
bool IsUnityUnit(const std::string& name) {
  return name.rfind("unity_", 0) == 0 && name.size() > 8 &&
         name.compare(name.size() - 8, 8, "_cxx.cxx") == 0;
}

bool IsSource(const std::string& name) {
  for (const char* ext : {".cpp", ".cc", ".cxx", ".c"}) {
    const size_t n = std::char_traits<char>::length(ext);
    if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return true;
  }
  return false;
}

// The unit's rows, each with its file, and, for a unity unit, the ranges of the sources it
// includes as its rows show them (rows of headers between them go to the source before).
void UnitRows(Dwarf_Die* cu, const std::string& name, std::vector<SourceRow>& rows,
              std::vector<SymbolUnit>* units) {
  Dwarf_Lines* table = nullptr;
  size_t count = 0;
  if (dwarf_getsrclines(cu, &table, &count) != 0) return;
  // The source whose rows the current range holds; a function of a header alone in its sequence
  // (a template the unit made) joins the source seen last, as it joins its unit in other builds.
  std::string open_name, last_name;
  Dwarf_Addr open_start = 0;
  bool in_sequence = false;
  auto close = [&](Dwarf_Addr end) {
    if (units != nullptr && !open_name.empty() && end > open_start)
      units->push_back(
          {static_cast<uint32_t>(open_start), static_cast<uint32_t>(end - open_start), open_name});
    open_name.clear();
  };
  for (size_t i = 0; i < count; ++i) {
    Dwarf_Line* row = dwarf_onesrcline(table, i);
    Dwarf_Addr address = 0;
    int line = 0;
    bool end_sequence = false;
    if (row == nullptr || dwarf_lineaddr(row, &address) != 0 || dwarf_lineno(row, &line) != 0 ||
        dwarf_lineendsequence(row, &end_sequence) != 0 || address == 0)
      continue;
    if (end_sequence) {
      close(address);
      in_sequence = false;
      continue;
    }
    const std::string file = BaseName(dwarf_linesrc(row, nullptr, nullptr));
    const bool included = units != nullptr && file != name && IsSource(file);
    const bool own = units != nullptr ? included : file == name;
    if (units != nullptr && !in_sequence && !own && !last_name.empty()) {
      open_name = last_name;
      open_start = address;
    }
    in_sequence = true;
    if (included && file != open_name) {
      close(address);
      open_name = last_name = file;
      open_start = address;
    }
    if (line > 0) rows.push_back({address, line, file});
  }
}

// Each function with its code ranges and the file that defines it (a source, or a header for a
// template or inline function). A unity unit's line table alone cannot tell which source a
// function belongs to: its code may lie anywhere among the other sources' code, and its first
// rows may be a header's.
// The ranges of the calls a function's code holds inlined, outermost ones only, with the line
// of each call.
void CollectInlined(Dwarf_Die* die, std::vector<InlinedRange>& out) {
  Dwarf_Die child;
  if (dwarf_child(die, &child) != 0) return;
  do {
    const int tag = dwarf_tag(&child);
    if (tag == DW_TAG_lexical_block) {
      CollectInlined(&child, out);
    } else if (tag == DW_TAG_inlined_subroutine) {
      Dwarf_Attribute attribute;
      Dwarf_Word line = 0;
      if (dwarf_attr(&child, DW_AT_call_line, &attribute) == nullptr ||
          dwarf_formudata(&attribute, &line) != 0 || line == 0 || line > INT32_MAX)
        continue;
      Dwarf_Addr base = 0, start = 0, end = 0;
      ptrdiff_t offset = 0;
      while ((offset = dwarf_ranges(&child, offset, &base, &start, &end)) > 0)
        if (end > start && start != 0) out.push_back({start, end, int(line)});
    }
  } while (dwarf_siblingof(&child, &child) == 0);
}

void CollectFunctions(Dwarf_Die* die, std::vector<FunctionRange>& out,
                      std::vector<InlinedRange>& inlined) {
  Dwarf_Die child;
  if (dwarf_child(die, &child) != 0) return;
  do {
    const int tag = dwarf_tag(&child);
    if (tag == DW_TAG_inlined_subroutine || tag == DW_TAG_lexical_block) continue;
    if (tag == DW_TAG_subprogram) {
      const char* decl = dwarf_decl_file(&child);
      const std::string file = BaseName(decl);
      Dwarf_Addr base = 0, start = 0, end = 0;
      ptrdiff_t offset = 0;
      bool has_code = false;
      if (decl != nullptr && !file.empty())
        while ((offset = dwarf_ranges(&child, offset, &base, &start, &end)) > 0)
          if (end > start && start != 0) {
            out.push_back({start, end, file});
            has_code = true;
          }
      if (has_code) CollectInlined(&child, inlined);
    }
    CollectFunctions(&child, out, inlined);
  } while (dwarf_siblingof(&child, &child) == 0);
}

// Lays the functions' ranges over the units: where a function lies, its own source is the unit.
void OverlayFunctions(std::vector<SymbolUnit>& units, std::vector<FunctionRange> functions) {
  std::sort(functions.begin(), functions.end(),
            [](const FunctionRange& a, const FunctionRange& b) { return a.start < b.start; });
  std::vector<SymbolUnit> out;
  for (const SymbolUnit& u : units) {
    uint64_t from = u.start;
    const uint64_t end = uint64_t(u.start) + u.length;
    auto f = std::lower_bound(functions.begin(), functions.end(), from,
                              [](const FunctionRange& r, uint64_t a) { return r.end <= a; });
    for (; f != functions.end() && f->start < end; ++f) {
      if (f->start > from)
        out.push_back(
            {static_cast<uint32_t>(from), static_cast<uint32_t>(f->start - from), u.name});
      from = std::max(from, f->end);
    }
    if (from < end)
      out.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(end - from), u.name});
  }
  for (const FunctionRange& f : functions)
    out.push_back({static_cast<uint32_t>(f.start), static_cast<uint32_t>(f.end - f.start), f.file});
  units = std::move(out);
}

// The unit holding an address, in a list sorted by start whose ranges do not overlap.
const SymbolUnit* UnitAt(const std::vector<SymbolUnit>& units, uint64_t address) {
  auto u = std::upper_bound(units.begin(), units.end(), address,
                            [](uint64_t a, const SymbolUnit& x) { return a < x.start; });
  if (u == units.begin()) return nullptr;
  --u;
  return address < uint64_t(u->start) + u->length ? &*u : nullptr;
}

// Adds to `out` the parts of `pieces` that lie in `bounds`. The ranges a unity unit's rows give
// can run over code between two of its sequences (the C run time's start-up code, another unit's
// functions): the rows come sorted by address, and a sequence may hold a row at its end address,
// which then opens a range that only the next sequence's end closes. What the unit's entry lists
// as its code is what it holds.
void KeepInside(const std::vector<SymbolUnit>& pieces, std::vector<SymbolUnit> bounds,
                std::vector<SymbolUnit>& out) {
  std::sort(bounds.begin(), bounds.end(),
            [](const SymbolUnit& a, const SymbolUnit& b) { return a.start < b.start; });
  for (const SymbolUnit& p : pieces) {
    const uint64_t end = uint64_t(p.start) + p.length;
    auto b = std::lower_bound(
        bounds.begin(), bounds.end(), uint64_t(p.start),
        [](const SymbolUnit& x, uint64_t a) { return x.start + uint64_t(x.length) <= a; });
    for (; b != bounds.end() && b->start < end; ++b) {
      const uint64_t from = std::max<uint64_t>(p.start, b->start);
      const uint64_t to = std::min<uint64_t>(end, uint64_t(b->start) + b->length);
      if (to > from)
        out.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(to - from), p.name});
    }
  }
}

void MergeUnits(std::vector<SymbolUnit>& units);

void ReadDwarf(Elf* elf, SymbolTables& t) {
  Dwarf* dw = dwarf_begin_elf(elf, DWARF_C_READ, nullptr);
  if (dw == nullptr) return;
  std::vector<SourceRow> rows;
  std::vector<FunctionRange> functions;
  std::vector<InlinedRange> inlined;
  Dwarf_Off offset = 0, next = 0;
  size_t header = 0;
  while (dwarf_nextcu(dw, offset, &next, &header, nullptr, nullptr, nullptr) == 0) {
    Dwarf_Die cu;
    if (dwarf_offdie(dw, offset + header, &cu) != nullptr) {
      const std::string name = BaseName(dwarf_diename(&cu));
      if (IsUnityUnit(name)) {
        std::vector<SymbolUnit> code, sources;
        UnitRanges(&cu, name, code);
        UnitRows(&cu, name, rows, &sources);
        KeepInside(sources, std::move(code), t.units);
      } else {
        UnitRanges(&cu, name, t.units);
        UnitRows(&cu, name, rows, nullptr);
      }
      CollectFunctions(&cu, functions, inlined);
    }
    offset = next;
  }
  dwarf_end(dw);
  MergeUnits(t.units);
  OverlayFunctions(t.units, std::move(functions));
  MergeUnits(t.units);
  // A unit's lines are the rows of its own file; code inlined into a function has the line of
  // the call it stands for, as the function's frame shows it in a debugger.
  std::sort(inlined.begin(), inlined.end(),
            [](const InlinedRange& a, const InlinedRange& b) { return a.start < b.start; });
  for (const SourceRow& r : rows) {
    auto in = std::upper_bound(inlined.begin(), inlined.end(), r.address,
                               [](uint64_t a, const InlinedRange& x) { return a < x.start; });
    if (in != inlined.begin() && r.address < std::prev(in)->end) {
      t.lines.push_back({static_cast<uint32_t>(r.address), std::prev(in)->call_line});
      continue;
    }
    const SymbolUnit* unit = UnitAt(t.units, r.address);
    if (unit != nullptr && unit->name == r.file)
      t.lines.push_back({static_cast<uint32_t>(r.address), r.line});
  }
}

void MergeUnits(std::vector<SymbolUnit>& units) {
  std::stable_sort(units.begin(), units.end(),
                   [](const SymbolUnit& a, const SymbolUnit& b) { return a.start < b.start; });
  std::vector<SymbolUnit> kept;
  for (SymbolUnit& u : units) {
    if (!kept.empty()) {
      SymbolUnit& last = kept.back();
      const uint64_t end = uint64_t(last.start) + last.length;
      if (last.name == u.name && u.start <= end + 16) {
        last.length = static_cast<uint32_t>(std::max<uint64_t>(end, uint64_t(u.start) + u.length) -
                                            last.start);
        continue;
      }
    }
    kept.push_back(std::move(u));
  }
  units = std::move(kept);
}

// A function without a row of its unit's own file at its start (a template or inline function
// of a header) gets line 0 there, so that it is not given the line of the code before it.
void MarkHeaderFunctions(SymbolTables& t) {
  if (t.lines.empty()) return;
  std::unordered_set<uint32_t> rows;
  for (const SymbolLine& l : t.lines) rows.insert(l.address);
  for (const SymbolFunction& f : t.functions)
    if (rows.count(f.address) == 0) t.lines.push_back({f.address, 0});
}

void Tidy(SymbolTables& t) {
  MarkHeaderFunctions(t);
  std::stable_sort(t.lines.begin(), t.lines.end(),
                   [](const SymbolLine& a, const SymbolLine& b) { return a.address < b.address; });
  // One row per address (the last), and none that repeats the line before it.
  std::vector<SymbolLine> kept;
  for (const SymbolLine& l : t.lines) {
    if (!kept.empty() && kept.back().address == l.address) kept.pop_back();
    if (!kept.empty() && kept.back().line == l.line) continue;
    kept.push_back(l);
  }
  t.lines = std::move(kept);
}

int Write(const char* program, const char* output) {
  ElfFile file(program);
  GElf_Ehdr ehdr;
  if (file.elf == nullptr || gelf_getehdr(file.elf, &ehdr) == nullptr) {
    std::fprintf(stderr, "symdata: %s is no ELF file\n", program);
    return 1;
  }
  SymbolTables t;
  t.functions = Functions(file.elf);
  ReadDwarf(file.elf, t);
  Tidy(t);
  t.has_entry = ehdr.e_entry != 0;
  t.entry = static_cast<uint32_t>(ehdr.e_entry);
  vt::crash::SymbolDataHeader header;
  header.id1 = static_cast<uint32_t>(t.functions.size());
  header.id2 = static_cast<uint32_t>(t.lines.size());
  const std::string data = vt::crash::WriteSymbolData(t, header);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) {
    std::fprintf(stderr, "symdata: cannot write %s\n", output);
    return 1;
  }
  std::printf("symdata: %zu units, %zu functions, %zu lines, %zu bytes\n", t.units.size(),
              t.functions.size(), t.lines.size(), data.size());
  return 0;
}

// Address, size and name of each executable section.
std::vector<std::string> CodeLayout(const char* program) {
  ElfFile file(program);
  std::vector<std::string> layout;
  size_t strndx = 0;
  if (file.elf == nullptr || elf_getshdrstrndx(file.elf, &strndx) != 0) return layout;
  for (Elf_Scn* scn = elf_nextscn(file.elf, nullptr); scn != nullptr;
       scn = elf_nextscn(file.elf, scn)) {
    GElf_Shdr shdr;
    if (gelf_getshdr(scn, &shdr) == nullptr || (shdr.sh_flags & SHF_EXECINSTR) == 0) continue;
    const char* name = elf_strptr(file.elf, strndx, shdr.sh_name);
    layout.push_back(std::string(name != nullptr ? name : "?") + " " +
                     std::to_string(shdr.sh_addr) + " " + std::to_string(shdr.sh_size));
  }
  return layout;
}

int Check(const char* first, const char* final_program) {
  const auto a = CodeLayout(first), b = CodeLayout(final_program);
  if (!a.empty() && a == b) return 0;
  std::fprintf(stderr, "symdata: the code of %s moved against %s; its symbol data is wrong\n",
               final_program, first);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--check") return Check(argv[2], argv[3]);
  if (argc == 3) return Write(argv[1], argv[2]);
  std::fprintf(stderr, "usage: symdata <program> <output> | symdata --check <first> <final>\n");
  return 2;
}
