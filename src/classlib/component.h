// The class library's component (TComponent): a name, an owner that frees what it owns, free
// notification between components that refer to one another, the component state (loading,
// destroying) and the published methods that form resources bind events to by name.
//
// Components are made with `new` and freed with Free() or by their owner. Free() runs
// BeforeDestruction while the whole object is still alive (forms fire OnDestroy there), then
// deletes it; a plain `delete` skips that step. A component freed while it, or a control it
// would take with it, is handling a message (its own event handler freeing it or its form)
// is freed once that handling has returned, by the main thread's queue.
#pragma once

#include <any>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "classlib/persistent.h"
#include "classlib/types.h"

namespace vt::classlib {

// The characters of an identifier (a component, property or method name): a letter or an
// underscore first, then letters, digits and underscores, all ASCII.
constexpr bool IsIdentStart(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_';
}
constexpr bool IsIdentChar(char32_t c) {
  return IsIdentStart(c) || (c >= U'0' && c <= U'9');
}

enum class TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateItem>;
enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string ClassName() const override { return "TComponent"; }
  void Free();
  // True while this component or anything freed with it is handling a message.
  virtual bool InDispatch() const;
  // A Free that waits for a handler to return has not happened yet.
  bool FreePending() const { return free_pending_; }
  // Frees what waits for a handler that has returned since; the end of every dispatch asks
  // the main thread's queue to run it.
  static void FreePendingComponents();

  TComponent* Owner() const { return owner_; }
  const base::String& Name() const { return name_; }
  // Raises Error for a name that is not an identifier or that another component of the same
  // owner already has (names compare without regard to case).
  virtual void SetName(const base::String& name);
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t tag) { tag_ = tag; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }
  TComponent* FindComponent(base::StringView name) const;
  // The owned component of that name and class; null when there is none of that class.
  template <class T>
  T* Find(base::StringView name) const {
    return dynamic_cast<T*>(FindComponent(name));
  }
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  TComponentState ComponentState() const { return state_; }
  bool Loading() const { return state_.Contains(TComponentStateItem::csLoading); }
  bool Designing() const { return state_.Contains(TComponentStateItem::csDesigning); }
  bool Destroying() const { return state_.Contains(TComponentStateItem::csDestroying); }
  // Puts the component into the loading state; Loaded takes it out again.
  void BeginLoading() { state_.Include(TComponentStateItem::csLoading); }

  // `component` will call Notification(this-going-away) on this component when it is freed,
  // and the reverse.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Called once when loading from a form resource has ended and every property is set.
  virtual void Loaded();

  // Published methods, found by name as form resources bind events. `method` is the event
  // type the method fits (TNotifyEvent, TMouseEvent...).
  template <class Event>
  void PublishMethod(const std::string& name, Event method) {
    methods_[name] = std::move(method);
  }
  const std::any* MethodAddress(const std::string& name) const;

 protected:
  virtual void Notification(TComponent* component, TOperation operation);
  virtual void BeforeDestruction();
  void DestroyComponents();
  // Frees `component` at once, as its owner or parent does when it goes itself.
  static void FreeNow(TComponent* component);
  // A dispatch has ended: a pending Free may now be possible.
  static void DispatchEnded();

 private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);

  TComponent* owner_ = nullptr;
  base::String name_;
  intptr_t tag_ = 0;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> free_notifies_;
  TComponentState state_;
  bool free_pending_ = false;
  std::map<std::string, std::any> methods_;
};

}  // namespace vt::classlib
