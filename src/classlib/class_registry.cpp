/*
 * Keeps one map from upper-cased class name to class description and answers lookups against it.
 * Registration and lookup both run the library's own registrations first. A class stores its
 * parent only as a name, looked up again at each step of a walk, so a parent may be registered
 * after its children.
 */
#include "classlib/class_registry.h"

#include <memory>

namespace vt::classlib {

void RegisterClassLibraryClasses();

namespace {

std::map<std::string, std::unique_ptr<TClassInfo>>& Registry() {
  static std::map<std::string, std::unique_ptr<TClassInfo>> registry;
  return registry;
}

void EnsureLibraryClasses() {
  static bool done = false;
  if (done) return;
  // Set before the call, so that a RegisterClass made during it returns from here at once instead
  // of recursing.
  done = true;
  RegisterClassLibraryClasses();
}

}  // namespace

const TClassInfo* TClassInfo::Parent() const {
  return parent_.empty() ? nullptr : FindClass(parent_);
}

const TPropInfo* TClassInfo::FindProperty(const std::string& name) const {
  std::string key = base::UpperCase(name);
  // The nearest class wins: a descendant's entry hides an ancestor's of the same name.
  for (const TClassInfo* c = this; c; c = c->Parent()) {
    auto it = c->props_.find(key);
    if (it != c->props_.end()) return &it->second;
  }
  return nullptr;
}

TClassInfo& TClassInfo::Property(const std::string& name, TPropSetter set) {
  props_[base::UpperCase(name)] = TPropInfo{std::move(set), {}};
  return *this;
}

TClassInfo& TClassInfo::Object(const std::string& name, TPropObject get) {
  props_[base::UpperCase(name)] = TPropInfo{{}, std::move(get)};
  return *this;
}

TClassInfo& RegisterClass(const std::string& name, const std::string& parent,
                          TComponentFactory factory) {
  EnsureLibraryClasses();
  auto& slot = Registry()[base::UpperCase(name)];
  if (!slot) {
    slot = std::make_unique<TClassInfo>(name, parent, std::move(factory));
  } else {
    // The object stays at its address, so pointers from FindClass remain valid, and its properties
    // are kept.
    slot->Reset(parent, std::move(factory));
  }
  return *slot;
}

const TClassInfo* FindClass(const std::string& name) {
  EnsureLibraryClasses();
  auto it = Registry().find(base::UpperCase(name));
  return it == Registry().end() ? nullptr : it->second.get();
}

}  // namespace vt::classlib
