// The roots of the library's class tree: objects that know their class and its published
// properties (TPersistent), reference-counted ones, ones that notify their owner of changes,
// lockable ones, and two-dimensional maps.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "base/sync.h"
#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

class TPersistent;

enum class PropKind { kInteger, kFloat, kString, kObject, kMethod };
// A set of PropKind values.
using PropKinds = uint32_t;
constexpr PropKinds KindBit(PropKind k) {
  return 1u << static_cast<int>(k);
}
inline constexpr PropKinds kAllButMethods = KindBit(PropKind::kInteger) |
                                            KindBit(PropKind::kFloat) | KindBit(PropKind::kString) |
                                            KindBit(PropKind::kObject);

using PropValue = std::variant<int64_t, double, std::string, TPersistent*>;

// One published property: its name, kind and accessors.
struct PropInfo {
  const char* name;
  PropKind kind;
  PropValue (*get)(const TPersistent& object);
  void (*set)(TPersistent& object, const PropValue& value);
};

// A class reference: name, parent, published properties and a virtual constructor.
struct TClass {
  const char* name;
  const TClass* parent;
  std::span<const PropInfo> properties;
  TPersistent* (*create)();

  // The property of this class or an ancestor, nearest first; null when there is none.
  const PropInfo* FindProperty(const std::string& property_name) const;
  bool InheritsFrom(const TClass& ancestor) const;
};

double AsFloat(const PropValue& v);
int64_t AsInteger(const PropValue& v);

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  virtual const TClass& ClassType() const = 0;
  std::string ClassName() const { return ClassType().name; }
  // Copies `source` into this object; the default raises "Cannot assign a ... to a ...".
  virtual void Assign(const TPersistent* source);
};

using TNotifyEvent = std::function<void(TPersistent* sender)>;

// Counted only when RefCounted; a new object starts at 0 after construction.
class TPlainInterfacedPersistent : public TPersistent {
 public:
  ~TPlainInterfacedPersistent() override;
  int AddRef();
  // Frees the object when the count reaches 0.
  int Release();

  bool RefCounted = false;
  int RefCount() const { return ref_count_; }

 private:
  std::atomic<int> ref_count_{0};
};

class TNotifiablePersistent : public TPlainInterfacedPersistent {
 public:
  virtual void Changed();
  virtual void BeginUpdate();
  // Lowers the update count; does not call Changed by itself.
  virtual void EndUpdate();
  int UpdateCount() const { return update_count_; }

  TNotifyEvent OnChange;

 private:
  int update_count_ = 0;
};

class TThreadPersistent : public TNotifiablePersistent {
 public:
  void Lock();
  void Unlock();
  int LockCount() const { return lock_count_; }
  base::Lock& CriticalSection() { return lock_; }

 private:
  std::atomic<int> lock_count_{0};
  base::Lock lock_;
};

class TCustomMap : public TThreadPersistent {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  virtual void SetWidth(int w) { SetSize(w, height_); }
  virtual void SetHeight(int h) { SetSize(width_, h); }
  // Negative sizes become 0; false, and no change, when the size stays the same.
  virtual bool SetSize(int new_width, int new_height);
  virtual void Delete() { SetSize(0, 0); }
  virtual bool Empty() const { return width_ == 0 || height_ == 0; }
  virtual void Resized();

  TNotifyEvent OnResize;

 protected:
  virtual void ApplyNewSize(int& width, int& height, int new_width, int new_height);

  int height_ = 0;
  int width_ = 0;
};

}  // namespace vt::VT_RASTER_NS
