// Readable names from the decorated names of the class library's compiler: "@Unit@TForm@Click$qqrv"
// becomes "TForm.Click" of the unit "Unit".
#pragma once

#include <string>

#include "crash/core/qel_strings.h"

namespace vt::crash {

// Changes only names that begin with "@" and then answers true; `unit` receives the unit name
// when one is found (else it is emptied).
template <class C>
bool UndecorateNameIn(Str<C>& name, Str<C>& unit);

inline bool UndecorateName(std::u16string& name, std::u16string& unit) {
  return UndecorateNameIn<char16_t>(name, unit);
}
inline bool UndecorateNameA(std::string& name, std::string& unit) {
  return UndecorateNameIn<char>(name, unit);
}

}  // namespace vt::crash
