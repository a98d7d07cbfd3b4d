// What the reporter knows of a raised object: its class with the classes it descends from,
// and its message. C++ exceptions are read through the run-time's type information; a fault
// signal is described by the capture code with the class names it stands for.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vt::crash {

struct RaisedObject {
  std::vector<std::u16string> classes;  // its own class first, then every base class
  std::u16string message;               // what() of a standard exception
  bool has_message = false;             // a QelException or a standard exception
};

// A C++ exception: demangled class names, and the message of a QelException or std::exception.
std::shared_ptr<RaisedObject> DescribeException(std::exception_ptr error);
std::shared_ptr<RaisedObject> DescribeSignal(std::vector<std::u16string> classes,
                                             std::u16string message);

// The object's class is `name` or descends from it (exact comparison). False without object.
bool IsOrDescendsFrom(const RaisedObject* object, std::u16string_view name);

// The class name; "Unknown" without object or name.
std::u16string ExceptionClassText(const RaisedObject* object);

// The message as a report shows it: control characters other than CR and LF removed, trimmed,
// "Unknown" when empty, and ending in exactly one "." in place of a run of "." and "!".
std::u16string ExceptionMessageText(const RaisedObject* object);
std::u16string TidiedMessage(std::u16string text);

// Which filter an object falls under: 0 when its class is in `f1_classes`, else 1 when in
// `f2_classes`, else 2. The lists are comma-separated, blanks around the names ignored.
int ExceptionFilterIndex(const RaisedObject* object, std::u16string_view f1_classes,
                         std::u16string_view f2_classes);

}  // namespace vt::crash
