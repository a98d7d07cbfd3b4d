// Where the program and its modules lie, and the path rules the reporter applies to them.
#pragma once

#include <cstdint>
#include <string>

namespace vt::crash {

// The full file name of the module loaded at `module_base`; 0 is the executable. Empty when no
// module is loaded there.
std::u16string GetModulePath(uintptr_t module_base);

// The folder of the executable, with a trailing "/".
std::u16string ProgramFolder();

// Removes the last "." of the last path part and what follows it.
std::u16string StripExtension(const std::u16string& path);

// A path that does not start with "/" gets `base_folder` (with its trailing "/") in front;
// then every "/./" becomes "/" and each "/../" is folded with the folder before it.
std::u16string MakeAbsolutePath(const std::u16string& path, const std::u16string& base_folder);
inline std::u16string MakeAbsolutePath(const std::u16string& path) {
  return MakeAbsolutePath(path, ProgramFolder());
}

}  // namespace vt::crash
