// Writes packed symbol data (see symbol_data.h) from a module's units, functions and lines.
// Used by the build tool that makes the program's own symbol data, and by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::crash {

struct SymbolUnit {
  uint32_t start = 0, length = 0;  // relative to the module's code origin
  std::string name;
  bool has_lines = false;  // written only in minimal data
};

struct SymbolFunction {
  uint32_t address = 0;
  std::string name;
};

struct SymbolLine {
  uint32_t address = 0;
  int32_t line = 0;
};

struct SymbolTables {
  std::vector<SymbolUnit> units;          // in ascending start
  std::vector<SymbolFunction> functions;  // in ascending address
  std::vector<SymbolLine> lines;          // in ascending address
  bool has_entry = false;
  uint32_t entry = 0;
};

struct SymbolDataHeader {
  uint32_t version = 3;
  uint32_t id1 = 0, id2 = 0;
  uint32_t flags = 0;  // kSymbolDataMinimalFlag: names are left out
};

// Names longer than 255 bytes are cut at a character boundary.
std::string WriteSymbolData(const SymbolTables& tables, const SymbolDataHeader& header);

}  // namespace vt::crash
