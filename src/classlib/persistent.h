// The root of objects that can copy their state into one another (TPersistent). Assign asks the
// source to copy itself; a pair that knows nothing of each other raises the class library's
// "Cannot assign a %s to a %s".
#pragma once

#include <string>

namespace vt::classlib {

class TPersistent {
 public:
  virtual ~TPersistent() = default;

  virtual std::string ClassName() const = 0;
  // Copies `source` into this object; the default asks the source (AssignTo).
  virtual void Assign(const TPersistent* source);

 protected:
  // Copies this object into `dest`; the default raises the assign error.
  virtual void AssignTo(TPersistent& dest) const;
  // Raises Error("Cannot assign a <source> to a <this>"), "nil" for a missing source.
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

}  // namespace vt::classlib
