#include "crash/core/elf_symbols.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <optional>

#include "crash/core/mapped_file.h"

namespace vt::crash {
namespace {

struct ObjectQuery {
  uint64_t address = 0;
  bool found = false;
  uint64_t base = 0;
  std::string path;
};

int FindObject(dl_phdr_info* info, size_t, void* data) {
  auto* q = static_cast<ObjectQuery*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const uint64_t start = info->dlpi_addr + ph.p_vaddr;
    if (q->address < start || q->address - start >= ph.p_memsz) continue;
    q->found = true;
    q->base = info->dlpi_addr;
    q->path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    return 1;
  }
  return 0;
}

template <typename T>
bool ReadAt(std::string_view bytes, uint64_t offset, T& out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

// The part of the file a section claims, cut at the file's end (`whole`: empty unless it lies
// wholly inside).
std::string_view SectionBytes(std::string_view bytes, const Elf64_Shdr& section, bool whole) {
  if (section.sh_offset > bytes.size()) return {};
  if (whole && section.sh_size > bytes.size() - section.sh_offset) return {};
  return bytes.substr(section.sh_offset, section.sh_size);
}

// A string table, with where its last terminator lies: a name starting at or before it ends
// inside the table, which one look settles for every symbol.
struct StringTable {
  std::string_view text;
  size_t last_end = std::string_view::npos;

  explicit StringTable(std::string_view table) : text(table), last_end(table.rfind('\0')) {}
  bool HoldsName(uint32_t offset) const {
    return last_end != std::string_view::npos && offset <= last_end && text[offset] != '\0';
  }
  std::string NameAt(uint32_t offset) const {
    return std::string(text.substr(offset, text.find('\0', offset) - offset));
  }
};

struct Nearest {
  bool found = false;
  uint64_t start = 0, size = 0;
  const StringTable* names = nullptr;
  uint32_t name = 0;
};

bool IsCandidate(const Elf64_Sym& sym, uint64_t relative, const Nearest& best) {
  const int type = ELF64_ST_TYPE(sym.st_info);
  return (type == STT_FUNC || type == STT_GNU_IFUNC) && sym.st_shndx != SHN_UNDEF &&
         sym.st_value != 0 && sym.st_value <= relative &&
         !(best.found && sym.st_value <= best.start);
}

// Every symbol of one table once; only the nearest one's name is copied, at the end.
void ScanTable(std::string_view symbols, const StringTable& names, uint64_t relative,
               Nearest& best) {
  for (size_t at = 0; symbols.size() - at >= sizeof(Elf64_Sym); at += sizeof(Elf64_Sym)) {
    Elf64_Sym sym;
    std::memcpy(&sym, symbols.data() + at, sizeof sym);
    if (!IsCandidate(sym, relative, best) || !names.HoldsName(sym.st_name)) continue;
    best = {true, sym.st_value, sym.st_size, &names, sym.st_name};
  }
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool NearestSymbolInElf(std::string_view bytes, uint64_t relative, std::string& name,
                        uint64_t& start, uint64_t& size) {
  Elf64_Ehdr header;
  if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
    return false;
  // A file has one table of each kind; more of them (a crafted file may name the same table
  // thousands of times) would only multiply the work.
  bool read_symtab = false, read_dynsym = false;
  std::optional<StringTable> names[2];
  Nearest best;
  for (uint32_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr table, strings;
    if (!ReadAt(bytes, header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr), table)) break;
    const bool symtab = table.sh_type == SHT_SYMTAB;
    if ((!symtab && table.sh_type != SHT_DYNSYM) || (symtab ? read_symtab : read_dynsym) ||
        table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= header.e_shnum ||
        !ReadAt(bytes, header.e_shoff + uint64_t(table.sh_link) * sizeof(Elf64_Shdr), strings))
      continue;
    // A cut file still names what its symbols' part holds; a name must end inside its table.
    const std::string_view symbols = SectionBytes(bytes, table, false),
                           text = SectionBytes(bytes, strings, true);
    if (symbols.empty() || text.empty()) continue;
    (symtab ? read_symtab : read_dynsym) = true;
    names[symtab ? 0 : 1].emplace(text);
    ScanTable(symbols.substr(0, symbols.size() - symbols.size() % sizeof(Elf64_Sym)),
              *names[symtab ? 0 : 1], relative, best);
    if (read_symtab && read_dynsym) break;
  }
  if (!best.found) return false;
  name = best.names->NameAt(best.name);
  start = best.start;
  size = best.size;
  return true;
}

bool NearestSymbolInElfFile(const char* path, uint64_t relative, std::string& name,
                            uint64_t& start, uint64_t& size) {
  const MappedFile file(path);
  const std::span<const uint8_t> bytes = file.Bytes();
  return NearestSymbolInElf({reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                            relative, name, start, size);
}

NearestElfSymbol FindNearestElfSymbol(uint64_t address) {
  NearestElfSymbol result;
  ObjectQuery q;
  q.address = address;
  dl_iterate_phdr(FindObject, &q);
  if (!q.found) return result;
  const std::string path = q.path.empty() ? "/proc/self/exe" : q.path;
  result.module = FileNameOf(q.path.empty() ? std::string(program_invocation_name) : q.path);
  result.module_base = q.base;
  uint64_t start = 0, size = 0;
  std::string name;
  if (NearestSymbolInElfFile(path.c_str(), address - q.base, name, start, size)) {
    result.name = std::move(name);
    result.start = start + q.base;
    result.size = size;
  }
  return result;
}

}  // namespace vt::crash
