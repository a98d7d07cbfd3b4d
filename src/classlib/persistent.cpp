/*
 * Copying is a double dispatch: Assign calls the source's AssignTo, whose default turns back to
 * the destination, so the error can name both classes.
 */
#include "classlib/persistent.h"

#include "classlib/error.h"

namespace vt::classlib {

void TPersistent::Assign(const TPersistent* source) {
  if (!source) AssignError(nullptr);
  source->AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& dest) const {
  dest.AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
  const std::string from = source ? source->ClassName() : "nil";
  throw Error("Cannot assign a " + from + " to a " + ClassName());
}

}  // namespace vt::classlib
