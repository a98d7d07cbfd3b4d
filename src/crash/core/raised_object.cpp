/*
 * Reduces a caught exception or a fault signal to one RaisedObject, so that code choosing a filter
 * or wording a report need not know which of the two occurred. The two Describe functions fill the
 * object; the other routines only read it and accept a null one. Classes are matched by their
 * recorded names, so a filter list must spell a C++ class as Demangled writes it, namespace
 * included.
 */
#include "crash/core/raised_object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "base/text.h"
#include "crash/core/qel_exception.h"

namespace vt::crash {
namespace {

std::u16string Demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // __cxa_demangle allocates its result with malloc, so it is freed here after the conversion;
  // when it fails, the mangled name serves instead.
  std::u16string text = base::FromUtf8(status == 0 && name ? name : type.name());
  std::free(name);
  return text;
}

// The class and its bases, depth first, from the run-time's class type information.
void AddClassChain(const std::type_info& type, std::vector<std::u16string>& out) {
  out.push_back(Demangled(type));
  // The run-time describes a class with one plain base by the first type, and one with several or
  // virtual bases by the second. A class without bases, or a thrown int, matches neither and ends
  // the recursion.
  if (auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type)) {
    AddClassChain(*single->__base_type, out);
  } else if (auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
    for (unsigned i = 0; i < multiple->__base_count; ++i)
      AddClassChain(*multiple->__base_info[i].__base_type, out);
  }
}

std::u16string Trim(std::u16string_view s) {
  size_t from = 0, to = s.size();
  while (from < to && s[from] <= u' ') ++from;
  while (to > from && s[to - 1] <= u' ') --to;
  return std::u16string(s.substr(from, to - from));
}

bool InClassList(const RaisedObject* object, std::u16string_view list) {
  size_t from = 0;
  while (from <= list.size()) {
    // Without a further comma the item runs to the end of the list, and the next start lies beyond
    // it, which ends the loop.
    const size_t comma = std::min(list.find(u',', from), list.size());
    const std::u16string name = Trim(list.substr(from, comma - from));
    if (!name.empty() && IsOrDescendsFrom(object, name)) return true;
    from = comma + 1;
  }
  return false;
}

}  // namespace

std::shared_ptr<RaisedObject> DescribeException(std::exception_ptr error) {
  if (!error) return nullptr;
  auto object = std::make_shared<RaisedObject>();
  try {
    std::rethrow_exception(error);
  } catch (const QelException& e) {
    object->message = e.Message();
    object->has_message = true;
  } catch (const std::exception& e) {
    object->message = base::FromUtf8(e.what());
    object->has_message = true;
  } catch (...) {
  }
  // The type can be asked for only while the exception is being handled, so it is thrown once
  // more; the classes are thus read in one place, whichever handler above took the message.
  try {
    std::rethrow_exception(error);
  } catch (...) {
    if (const std::type_info* type = abi::__cxa_current_exception_type())
      AddClassChain(*type, object->classes);
  }
  return object;
}

std::shared_ptr<RaisedObject> DescribeSignal(std::vector<std::u16string> classes,
                                             std::u16string message) {
  auto object = std::make_shared<RaisedObject>();
  object->classes = std::move(classes);
  object->message = std::move(message);
  object->has_message = true;
  return object;
}

bool IsOrDescendsFrom(const RaisedObject* object, std::u16string_view name) {
  if (!object) return false;
  for (const std::u16string& c : object->classes)
    if (c == name) return true;
  return false;
}

std::u16string ExceptionClassText(const RaisedObject* object) {
  if (!object || object->classes.empty() || object->classes.front().empty()) return u"Unknown";
  return object->classes.front();
}

std::u16string TidiedMessage(std::u16string text) {
  // A tab inside the text vanishes and leaves no blank. With the steps below, "Disk full!!."
  // becomes "Disk full.".
  std::erase_if(text, [](char16_t c) { return c < 32 && c != u'\r' && c != u'\n'; });
  text = Trim(text);
  if (text.empty()) text = u"Unknown";
  while (!text.empty() && (text.back() == u'.' || text.back() == u'!')) text.pop_back();
  return text + u".";
}

std::u16string ExceptionMessageText(const RaisedObject* object) {
  if (object && object->has_message) return TidiedMessage(object->message);
  return TidiedMessage(ExceptionClassText(object));
}

int ExceptionFilterIndex(const RaisedObject* object, std::u16string_view f1_classes,
                         std::u16string_view f2_classes) {
  // The first list wins when both match; a null object matches neither and gives 2.
  if (InClassList(object, f1_classes)) return 0;
  if (InClassList(object, f2_classes)) return 1;
  return 2;
}

}  // namespace vt::crash
