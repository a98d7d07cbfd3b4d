/*
 * Answers each request for program-database symbols with "no data" and leaves the map untouched.
 */
#include "crash/core/pdb_reader.h"

namespace vt::crash {

bool LoadDbgHelp() {
  return false;
}

bool LoadPdbFile(const std::u16string&, TMapFile&) {
  return LoadDbgHelp();
}

}  // namespace vt::crash
