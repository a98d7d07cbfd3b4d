// Classes by name, as form resources name them: how to make a component of the class, and its
// published properties, each with a setter that takes a value as the resource writes it.
// A class's properties include those of the class it is registered under; names compare
// without regard to case. Object properties (Font, FormSplit) give the nested object whose own
// class's properties a dotted name sets ("Font.Name", "FormSplit.Left").
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "classlib/error.h"
#include "classlib/persistent.h"

namespace vt::classlib {

class TComponent;

// A value as a form resource writes it.
struct TPropValue {
  enum class Kind { kString, kInteger, kIdent, kSet };
  Kind kind = Kind::kInteger;
  base::String text;                // a string's text or an identifier
  int64_t number = 0;               // an integer
  std::vector<base::String> items;  // a set's members
};

// What setters may need beyond the value: the component being loaded into (whose methods
// events bind to), skin images, and work that must wait until every component exists.
class TLoadContext {
 public:
  virtual ~TLoadContext() = default;
  virtual TComponent& Root() = 0;
  // The bytes of `path` under resources/skins/; raises PropertyError when there is none.
  virtual std::string ReadSkin(const std::string& path) = 0;
  virtual void AddFixup(std::function<void()> fixup) = 0;
};

// A bad value for a property; the loader adds the file, component and property names.
class PropertyError : public Error {
 public:
  using Error::Error;
};

using TPropSetter =
    std::function<void(TPersistent& object, const TPropValue& value, TLoadContext& context)>;
using TPropObject = std::function<TPersistent*(TPersistent& object)>;
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

struct TPropInfo {
  TPropSetter set;
  TPropObject object;  // set for object properties, which take no value themselves
};

class TClassInfo {
 public:
  TClassInfo(std::string name, std::string parent, TComponentFactory factory)
      : name_(std::move(name)), parent_(std::move(parent)), factory_(std::move(factory)) {}

  const std::string& Name() const { return name_; }
  const TClassInfo* Parent() const;
  bool CanCreate() const { return static_cast<bool>(factory_); }
  TComponent* Create(TComponent* owner) const { return factory_(owner); }

  void Reset(std::string parent, TComponentFactory factory) {
    parent_ = std::move(parent);
    factory_ = std::move(factory);
  }

  const TPropInfo* FindProperty(const std::string& name) const;
  TClassInfo& Property(const std::string& name, TPropSetter set);
  TClassInfo& Object(const std::string& name, TPropObject get);

 private:
  std::string name_;
  std::string parent_;
  TComponentFactory factory_;
  std::map<std::string, TPropInfo> props_;  // keys upper-cased
};

// Registers a class (or returns the one registered under that name, replacing its parent and
// factory). Main thread.
TClassInfo& RegisterClass(const std::string& name, const std::string& parent,
                          TComponentFactory factory = {});
// The class of that name, null when none is registered. The class library's own classes are
// registered before the first lookup.
const TClassInfo* FindClass(const std::string& name);

template <class T>
TComponentFactory FactoryOf() {
  return [](TComponent* owner) -> TComponent* { return new T(owner); };
}

}  // namespace vt::classlib
