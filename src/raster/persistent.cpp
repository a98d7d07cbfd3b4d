/*
 * Implements the base behaviour the library's objects share: class lookup along the parent chain,
 * optional reference counting, change notices that can be held back, locking and resizing. A map's
 * resize runs through these layers: the size is stored first, then Changed and Resized tell the
 * listeners, which therefore see the new size.
 */
#include "raster/persistent.h"

#include <cassert>

#include "base/debug_output.h"
#include "raster/error.h"

namespace vt::VT_RASTER_NS {

const PropInfo* TClass::FindProperty(const std::string& property_name) const {
  for (const TClass* c = this; c; c = c->parent) {
    for (const PropInfo& p : c->properties) {
      if (property_name == p.name) return &p;
    }
  }
  return nullptr;
}

bool TClass::InheritsFrom(const TClass& ancestor) const {
  for (const TClass* c = this; c; c = c->parent) {
    // Compares addresses, so a class must be represented by one TClass object; a class also counts
    // as inheriting from itself.
    if (c == &ancestor) return true;
  }
  return false;
}

double AsFloat(const PropValue& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  return 0;
}

int64_t AsInteger(const PropValue& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. Strings and objects give 0.
  if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  return 0;
}

void TPersistent::Assign(const TPersistent* source) {
  throw Error("Cannot assign a " + (source ? source->ClassName() : std::string("nil")) + " to a " +
              ClassName());
}

// Never throws: a destructor that threw would end the program. An unmatched count is a bug
// in the caller, reported where a developer sees it.
TPlainInterfacedPersistent::~TPlainInterfacedPersistent() {
  if (RefCounted && ref_count_ != 0) {
    base::DebugOutput(std::string_view("Unmatched reference counting."));
    assert(!"Unmatched reference counting.");
  }
}

int TPlainInterfacedPersistent::AddRef() {
  if (!RefCounted) return -1;
  return ++ref_count_;
}

int TPlainInterfacedPersistent::Release() {
  if (!RefCounted) return -1;
  // Kept in a local because the member is gone once the object deletes itself.
  const int count = --ref_count_;
  if (count == 0) delete this;
  return count;
}

void TNotifiablePersistent::Changed() {
  // A change made during an update is not remembered, so the caller must call Changed after the
  // last EndUpdate.
  if (update_count_ == 0 && OnChange) OnChange(this);
}

void TNotifiablePersistent::BeginUpdate() {
  ++update_count_;
}

void TNotifiablePersistent::EndUpdate() {
  assert(update_count_ > 0 && "Unpaired TThreadPersistent.EndUpdate");
  if (update_count_ > 0) --update_count_;
}

void TThreadPersistent::Lock() {
  // Raised before waiting, so the count includes threads still waiting for the lock.
  ++lock_count_;
  lock_.Enter();
}

void TThreadPersistent::Unlock() {
  lock_.Leave();
  --lock_count_;
}

bool TCustomMap::SetSize(int new_width, int new_height) {
  new_width = std::max(new_width, 0);
  new_height = std::max(new_height, 0);
  if (new_width == width_ && new_height == height_) return false;
  ApplyNewSize(width_, height_, new_width, new_height);
  Changed();
  // Unlike Changed, this is not held back by BeginUpdate.
  Resized();
  return true;
}

void TCustomMap::Resized() {
  if (OnResize) OnResize(this);
}

void TCustomMap::ApplyNewSize(int& width, int& height, int new_width, int new_height) {
  width = new_width;
  height = new_height;
}

}  // namespace vt::VT_RASTER_NS
