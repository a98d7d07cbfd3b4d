/*
 * Implements ownership, naming, free notification and deferred freeing for components. An owner
 * and its components point at each other, as do two components linked by FreeNotification, and
 * both ends of a link change together. Free either destroys at once or, during a dispatch, parks
 * the component in a shared pending list. The end of a dispatch posts one sweep to the main queue,
 * which frees whatever is no longer busy. Destruction first tells linked components, then frees
 * owned ones, then leaves the owner.
 */
#include "classlib/component.h"

#include <algorithm>

#include "base/dispatcher.h"
#include "classlib/error.h"

namespace vt::classlib {

namespace {

bool IsIdent(base::StringView s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  for (char16_t c : s.substr(1))
    if (!IsIdentChar(c)) return false;
  return true;
}

}  // namespace

TComponent::TComponent(TComponent* owner) {
  // The name is still empty, so the duplicate check cannot raise here. The owner's Notification
  // receives an object whose derived part is not built yet.
  if (owner) owner->InsertComponent(this);
}

namespace {

// Components whose Free waits for a dispatch to return, and whether a sweep is queued.
std::vector<TComponent*>& PendingFrees() {
  static std::vector<TComponent*> pending;
  return pending;
}
bool g_sweep_queued = false;

}  // namespace

TComponent::~TComponent() {
  // A component can be deleted by its owner while its own Free is waiting; left in the list, it
  // would be freed twice.
  if (free_pending_) std::erase(PendingFrees(), this);
  state_.Include(TComponentStateItem::csDestroying);
  // Whoever still refers to this component hears of its going before anything is freed.
  while (!free_notifies_.empty()) {
    TComponent* other = free_notifies_.back();
    // Both ends of the link are cut before the call, so neither side can reach the other through
    // it again and the loop is sure to shrink.
    free_notifies_.pop_back();
    auto& back = other->free_notifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    other->Notification(this, TOperation::opRemove);
  }
  DestroyComponents();
  // When the owner itself is doing the deleting, Remove has already cleared owner_ and this step
  // is skipped.
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Free() {
  if (free_pending_) return;
  if (InDispatch()) {
    // The handler that asked still runs on this component or on one it takes with it.
    free_pending_ = true;
    PendingFrees().push_back(this);
    return;
  }
  FreeNow(this);
}

void TComponent::FreeNow(TComponent* component) {
  component->BeforeDestruction();
  delete component;
}

bool TComponent::InDispatch() const {
  // The base class has no dispatch of its own and only asks what it owns, recursively; overrides
  // add their own state.
  return std::any_of(components_.begin(), components_.end(),
                     [](const TComponent* c) { return c->InDispatch(); });
}

void TComponent::DispatchEnded() {
  if (g_sweep_queued || PendingFrees().empty()) return;
  // Dispatches that end before the sweep has run share the one already queued.
  g_sweep_queued = true;
  base::Dispatcher::Main().Post([] {
    // Cleared before the sweep, so a dispatch that ends while components are being freed can queue
    // another.
    g_sweep_queued = false;
    FreePendingComponents();
  });
}

void TComponent::FreePendingComponents() {
  // Freeing one may free others of the list (what it owns), which leave the list as they go.
  for (;;) {
    auto& pending = PendingFrees();
    // The search starts afresh each round because a free can change the list under any iterator.
    // Components still busy stay for a later sweep.
    auto it = std::find_if(pending.begin(), pending.end(),
                           [](const TComponent* c) { return !c->InDispatch(); });
    if (it == pending.end()) return;
    TComponent* c = *it;
    pending.erase(it);
    c->free_pending_ = false;
    FreeNow(c);
  }
}

void TComponent::BeforeDestruction() {
  state_.Include(TComponentStateItem::csDestroying);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Detached before the delete, so the destructor does not call back into RemoveComponent while
    // this loop is using the list.
    Remove(c);
    c->BeforeDestruction();
    delete c;
  }
}

void TComponent::SetName(const base::String& name) {
  if (name == name_) return;
  if (!name.empty() && !IsIdent(name))
    throw Error("'" + base::ToUtf8(name) + "' is not a valid component name");
  if (!name.empty() && owner_) {
    TComponent* other = owner_->FindComponent(name);
    // Finding itself is allowed, so a change of case alone, such as "button1" to "Button1", goes
    // through.
    if (other && other != this)
      throw Error("A component named " + base::ToUtf8(name) + " already exists");
  }
  name_ = name;
}

TComponent* TComponent::FindComponent(base::StringView name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (base::SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->owner_) component->owner_->RemoveComponent(component);
  if (!component->name_.empty() && FindComponent(component->name_))
    throw Error("A component named " + base::ToUtf8(component->name_) + " already exists");
  Insert(component);
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (component->owner_ != this) return;
  // Sent while the component is still owned, so whoever is notified can still ask for its owner.
  Notification(component, TOperation::opRemove);
  Remove(component);
}

void TComponent::Insert(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
  components_.erase(std::remove(components_.begin(), components_.end(), component),
                    components_.end());
  component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
  // The link is recorded on both sides, at most once each, so whichever component goes first can
  // tell the other. A link to itself would make the destructor notify the object being destroyed.
  if (!component || component == this) return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), component) == free_notifies_.end())
    free_notifies_.push_back(component);
  auto& back = component->free_notifies_;
  if (std::find(back.begin(), back.end(), this) == back.end()) back.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  free_notifies_.erase(std::remove(free_notifies_.begin(), free_notifies_.end(), component),
                       free_notifies_.end());
  auto& back = component->free_notifies_;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component) RemoveFreeNotification(component);
  // Siblings hear of it too, so a reference between two components of one form is cleared.
  std::vector<TComponent*> owned = components_;
  // Walks a copy because a Notification override may add or remove components. Each entry is
  // looked up in the live list before use, since it may have gone meanwhile.
  for (TComponent* c : owned)
    if (c != component && std::find(components_.begin(), components_.end(), c) != components_.end())
      c->Notification(component, operation);
}

void TComponent::Loaded() {
  state_.Exclude(TComponentStateItem::csLoading);
}

const std::any* TComponent::MethodAddress(const std::string& name) const {
  // Keys keep the case they were published with, so the map's own find would miss "formcreate" for
  // "FormCreate"; hence the scan.
  for (const auto& [key, method] : methods_)
    if (base::SameText(key, name)) return &method;
  return nullptr;
}

}  // namespace vt::classlib
