#include "crash/core/elf_symbols.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>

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
bool ReadAt(const std::string& bytes, uint64_t offset, T& out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

// The name at an offset of a string table, when the table holds its end.
bool NameAt(const std::string& bytes, const Elf64_Shdr& strings, uint32_t offset,
            std::string& name) {
  if (strings.sh_offset > bytes.size() || strings.sh_size > bytes.size() - strings.sh_offset ||
      offset >= strings.sh_size)
    return false;
  const char* begin = bytes.data() + strings.sh_offset + offset;
  const void* end = std::memchr(begin, '\0', strings.sh_size - offset);
  if (end == nullptr) return false;
  name.assign(begin, static_cast<const char*>(end));
  return true;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool NearestSymbolInElf(const std::string& bytes, uint64_t relative, std::string& name,
                        uint64_t& start, uint64_t& size) {
  Elf64_Ehdr header;
  if (!ReadAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
    return false;
  bool found = false;
  for (uint32_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr table, strings;
    if (!ReadAt(bytes, header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr), table)) return found;
    if ((table.sh_type != SHT_SYMTAB && table.sh_type != SHT_DYNSYM) ||
        table.sh_entsize != sizeof(Elf64_Sym) ||
        !ReadAt(bytes, header.e_shoff + uint64_t(table.sh_link) * sizeof(Elf64_Shdr), strings) ||
        table.sh_link >= header.e_shnum)
      continue;
    const uint64_t count = table.sh_size / sizeof(Elf64_Sym);
    for (uint64_t j = 0; j < count; ++j) {
      Elf64_Sym sym;
      if (!ReadAt(bytes, table.sh_offset + j * sizeof(Elf64_Sym), sym)) break;
      const int type = ELF64_ST_TYPE(sym.st_info);
      if ((type != STT_FUNC && type != STT_GNU_IFUNC) || sym.st_shndx == SHN_UNDEF ||
          sym.st_value == 0 || sym.st_value > relative || (found && sym.st_value <= start))
        continue;
      std::string text;
      if (!NameAt(bytes, strings, sym.st_name, text) || text.empty()) continue;
      name = std::move(text);
      start = sym.st_value;
      size = sym.st_size;
      found = true;
    }
  }
  return found;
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
  std::ifstream in(path, std::ios::binary);
  if (!in) return result;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  uint64_t start = 0, size = 0;
  std::string name;
  if (NearestSymbolInElf(bytes, address - q.base, name, start, size)) {
    result.name = std::move(name);
    result.start = start + q.base;
    result.size = size;
  }
  return result;
}

}  // namespace vt::crash
