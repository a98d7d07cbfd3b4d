/*
 * Rewrites a decorated name in place: one pass turns each "@" behind the scan start into a dot
 * until the first "$" cuts off the rest, then the leading unit is split off. The work is a
 * template over the character type, instantiated at the end for narrow and wide strings.
 */
#include "crash/core/undecorate.h"

namespace vt::crash {
namespace {

// Where scanning starts: at the third character, or behind the "@" of the first "$@" from the
// fifth character on in names of the form "@_$...".
template <class C>
size_t ScanStart(const Str<C>& name) {
  if (name.size() > 6 && name[1] == C('_') && name[2] == C('$')) {
    for (size_t i = 4; i + 1 < name.size(); ++i)
      if (name[i] == C('$') && name[i + 1] == C('@')) return i + 2;
  }
  return 2;
}

template <class C>
Str<C> PercentSuffix(const Str<C>& name) {
  if (name.size() < 2 || name[1] != C('%')) return {};
  const Str<C> pair{C('%'), C('@')};
  const size_t at = name.rfind(pair);
  if (at == Str<C>::npos) return {};
  return C('.') + name.substr(at + 2);
}

}  // namespace

template <class C>
bool UndecorateNameIn(Str<C>& name, Str<C>& unit) {
  unit.clear();
  if (name.empty() || name[0] != C('@')) return false;
  SwapSubstringIn<C>(name, Str<C>{C(':'), C(':')}, Str<C>{C('.')}, false, false);
  // Taken first, since the loop cuts off the tail it comes from.
  const Str<C> suffix = PercentSuffix(name);
  bool destructor = false, stopped_at_dollar = false;
  size_t unit_end = 0;
  for (size_t i = ScanStart(name); i < name.size(); ++i) {
    if (name[i] == C('$')) {
      // Must be read before the cut: "$bdtr" has its "d" two places on and ends as "Destroy",
      // while "$bctr" ends as "Create".
      destructor = i + 2 < name.size() && name[i + 2] == C('d');
      name.resize(i);
      name += suffix;
      stopped_at_dollar = true;
      break;
    }
    if (name[i] == C('@')) {
      name[i] = C('.');
      if (unit_end == 0) unit_end = i;
    }
  }
  if (unit_end != 0) unit = name.substr(1, unit_end - 1);
  // "@Unit.TForm.Click" has 17 characters against 4 + 2, so "@Unit." goes and "TForm.Click" stays;
  // with nothing behind the unit, the unit is emptied instead.
  if (unit_end != 0 && name.size() > unit.size() + 2) {
    name.erase(0, unit.size() + 2);
  } else {
    unit.clear();
    if (stopped_at_dollar) name.erase(0, 1);
  }
  if (!name.empty() && name[0] == C('%')) name.erase(0, 1);
  if (!name.empty() && name[0] == C('.')) name[0] = C('@');
  if (!name.empty() && name.back() == C('.')) {
    const char* add = destructor ? "Destroy" : "Create";
    for (const char* p = add; *p != 0; ++p) name.push_back(C(*p));
  }
  name = Stripped<C>(name);
  if (!name.empty() && name.back() == C('.')) name.push_back(C('?'));
  return true;
}

template bool UndecorateNameIn<char>(std::string&, std::string&);
template bool UndecorateNameIn<char16_t>(std::u16string&, std::u16string&);

}  // namespace vt::crash
