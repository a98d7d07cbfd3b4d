// Setters for published properties, by the type of value they take. Each checks the value's
// kind and the object's class and raises PropertyError with a plain explanation.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "classlib/class_registry.h"
#include "classlib/component.h"
#include "classlib/picture.h"
#include "classlib/png_image.h"
#include "classlib/types.h"

namespace vt::classlib {

template <class T>
T& PropertyTarget(TPersistent& object) {
  auto* t = dynamic_cast<T*>(&object);
  if (!t) throw PropertyError("the property does not apply to a " + object.ClassName());
  return *t;
}

int64_t ToInteger(const TPropValue& v);
[[noreturn]] void NumberOutOfRange(int64_t n);

// A number for a property of type V; one outside V's range is an error, never a wrapped value.
template <class V>
V ToIntegerOf(const TPropValue& v) {
  const int64_t n = ToInteger(v);
  if (!std::in_range<V>(n)) NumberOutOfRange(n);
  return static_cast<V>(n);
}

bool ToBoolean(const TPropValue& v);
base::String ToText(const TPropValue& v);
// One UTF-16 unit from a string of one character; the empty string is #0.
char16_t ToChar(const TPropValue& v);
TColor ToColor(const TPropValue& v);
TCursor ToCursor(const TPropValue& v);
int ToEnum(const TPropValue& v, const std::vector<std::string>& names);
uint64_t ToSetBits(const TPropValue& v, const std::vector<std::string>& names);
// Loads a PNG skin named by a string value.
void LoadPng(TPngImage& image, const TPropValue& v, TLoadContext& context);
// Loads a picture of any registered format named by a string value.
void LoadPicture(TPicture& picture, const TPropValue& v, TLoadContext& context);
// The root's published method named by an identifier value, as the event type asks.
const std::any& FindMethod(const TPropValue& v, TLoadContext& context);
std::string UTF8(const base::String& s);
std::unique_ptr<TPngImage> NewPng();

namespace prop {

template <class T, class V>
TPropSetter Int(void (T::*set)(V)) {
  return [set](TPersistent& o, const TPropValue& v, TLoadContext&) {
    (PropertyTarget<T>(o).*set)(ToIntegerOf<V>(v));
  };
}

template <class T>
TPropSetter Bool(void (T::*set)(bool)) {
  return [set](TPersistent& o, const TPropValue& v, TLoadContext&) {
    (PropertyTarget<T>(o).*set)(ToBoolean(v));
  };
}

template <class T>
TPropSetter Text(void (T::*set)(const base::String&)) {
  return [set](TPersistent& o, const TPropValue& v, TLoadContext&) {
    (PropertyTarget<T>(o).*set)(ToText(v));
  };
}

template <class T>
TPropSetter Char(void (T::*set)(char16_t)) {
  return [set](TPersistent& o, const TPropValue& v, TLoadContext&) {
    (PropertyTarget<T>(o).*set)(ToChar(v));
  };
}

template <class T>
TPropSetter Color(void (T::*set)(TColor)) {
  return [set](TPersistent& o, const TPropValue& v, TLoadContext&) {
    (PropertyTarget<T>(o).*set)(ToColor(v));
  };
}

template <class T>
TPropSetter Cursor(void (T::*set)(TCursor)) {
  return [set](TPersistent& o, const TPropValue& v, TLoadContext&) {
    (PropertyTarget<T>(o).*set)(ToCursor(v));
  };
}

template <class T, class E>
TPropSetter Enum(void (T::*set)(E), std::vector<std::string> names) {
  return [set, names](TPersistent& o, const TPropValue& v, TLoadContext&) {
    (PropertyTarget<T>(o).*set)(static_cast<E>(ToEnum(v, names)));
  };
}

template <class T, class E>
TPropSetter Set(void (T::*set)(TSet<E>), std::vector<std::string> names) {
  return [set, names](TPersistent& o, const TPropValue& v, TLoadContext&) {
    (PropertyTarget<T>(o).*set)(TSet<E>::FromBits(ToSetBits(v, names)));
  };
}

// A reference to another component of the resource, set once all of them exist.
template <class T, class C>
TPropSetter Ref(void (T::*set)(C*)) {
  return [set](TPersistent& o, const TPropValue& v, TLoadContext& context) {
    T& target = PropertyTarget<T>(o);
    if (v.kind != TPropValue::Kind::kIdent) throw PropertyError("expects the name of a component");
    TComponent* root = &context.Root();
    base::String name = v.text;
    context.AddFixup([&target, set, root, name] {
      TComponent* found = base::SameText(root->Name(), name) ? root : root->FindComponent(name);
      C* c = dynamic_cast<C*>(found);
      if (!found) throw PropertyError("no component is named " + UTF8(name));
      if (!c)
        throw PropertyError(UTF8(name) + " is a " + found->ClassName() + ", which does not fit");
      (target.*set)(c);
    });
  };
}

// Plain fields of a component or record, set in place.
template <class T, class V>
TPropSetter Field(V T::*field) {
  return [field](TPersistent& o, const TPropValue& v, TLoadContext&) {
    if constexpr (std::is_same_v<V, bool>)
      PropertyTarget<T>(o).*field = ToBoolean(v);
    else if constexpr (std::is_same_v<V, base::String>)
      PropertyTarget<T>(o).*field = ToText(v);
    else
      PropertyTarget<T>(o).*field = static_cast<V>(ToInteger(v));
  };
}

template <class T>
TPropSetter ColorField(TColor T::*field) {
  return [field](TPersistent& o, const TPropValue& v, TLoadContext&) {
    PropertyTarget<T>(o).*field = ToColor(v);
  };
}

template <class T, class Ev>
TPropSetter Event(Ev T::*field) {
  return [field](TPersistent& o, const TPropValue& v, TLoadContext& context) {
    T& target = PropertyTarget<T>(o);
    const std::any& method = FindMethod(v, context);
    const Ev* ev = std::any_cast<Ev>(&method);
    if (!ev) throw PropertyError("method " + UTF8(v.text) + " does not fit the event");
    target.*field = *ev;
  };
}

template <class T, class Ev>
TPropSetter EventBy(void (T::*set)(Ev)) {
  return [set](TPersistent& o, const TPropValue& v, TLoadContext& context) {
    T& target = PropertyTarget<T>(o);
    const std::any& method = FindMethod(v, context);
    const Ev* ev = std::any_cast<Ev>(&method);
    if (!ev) throw PropertyError("method " + UTF8(v.text) + " does not fit the event");
    (target.*set)(*ev);
  };
}

// A PNG property whose getter hands out the image the component owns.
template <class T>
TPropSetter Png(TPngImage* (T::*get)()) {
  return [get](TPersistent& o, const TPropValue& v, TLoadContext& context) {
    LoadPng(*(PropertyTarget<T>(o).*get)(), v, context);
  };
}

// A PNG property whose setter copies the image it is given.
template <class T>
TPropSetter PngAssign(void (T::*set)(const TPngImage*)) {
  return [set](TPersistent& o, const TPropValue& v, TLoadContext& context) {
    T& target = PropertyTarget<T>(o);
    auto image = NewPng();
    LoadPng(*image, v, context);
    (target.*set)(image.get());
  };
}

// A picture property whose getter hands out the picture the component owns.
template <class T>
TPropSetter Picture(TPicture* (T::*get)() const) {
  return [get](TPersistent& o, const TPropValue& v, TLoadContext& context) {
    LoadPicture(*(PropertyTarget<T>(o).*get)(), v, context);
  };
}

template <class T, class O>
TPropObject Object(O* (T::*get)() const) {
  return [get](TPersistent& o) -> TPersistent* { return (PropertyTarget<T>(o).*get)(); };
}

template <class T, class O>
TPropObject Object(O* (T::*get)()) {
  return [get](TPersistent& o) -> TPersistent* { return (PropertyTarget<T>(o).*get)(); };
}

}  // namespace prop
}  // namespace vt::classlib
