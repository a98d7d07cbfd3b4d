// The named folders and environment values that placeholders like "%ProgramFiles%" stand
// for, in one table built once at start: the special folders (from the user's XDG folders and
// home), one derived folder, then the listed environment variables, in that order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"

namespace vt::web {

struct TEnvironmentStringRec {
  base::String Name;
  base::String Value;
};

class TEnvironmentStrings {
 public:
  // Reads one variable of the process environment; none when it is not set.
  using Lookup = std::function<std::optional<std::string>(const char* name)>;

  // Builds the table from the process environment.
  TEnvironmentStrings();
  // Builds it from `lookup` (tests give their own environment).
  explicit TEnvironmentStrings(Lookup lookup);

  // Appends an entry unless one of the same name (ignoring case) exists: the first one wins.
  void Add(base::StringView name, base::StringView value);
  // The folder of a special-folder number; empty when there is none here.
  base::String GetSpecialFolder(int csidl) const;
  // Replaces every "%name%" (ignoring case) by its value, entry after entry in table order,
  // each on the result of the one before.
  base::String Expand(base::StringView text) const;

  const std::vector<TEnvironmentStringRec>& Entries() const { return entries_; }

 private:
  void Build();
  std::optional<std::string> Env(const char* name) const;
  std::string Home() const;
  std::string XdgUserDir(const char* key) const;

  Lookup lookup_;
  std::vector<TEnvironmentStringRec> entries_;
};

// The name of a special-folder number from 0 to 60; empty for numbers without one.
base::StringView SpecialFolderName(int csidl);

// Expand of the program's table (built on first use), or `text` unchanged when there is none.
base::String ExpandEnvStrings(base::StringView text);

}  // namespace vt::web
