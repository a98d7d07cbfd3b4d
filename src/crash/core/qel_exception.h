// The crash reporter's own exception class, used where the program has installed none of its
// own, and the exception for an abnormal end of run-time code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace vt::crash {

class QelException : public std::runtime_error {
 public:
  explicit QelException(const std::u16string& message);
  QelException(const QelException&) = default;
  QelException& operator=(const QelException&) = default;
  // Frees the inner exception first, then tells the freed-exception hook.
  ~QelException() override;

  const std::u16string& Message() const { return message_; }
  void SetMessage(const std::u16string& message);

  int32_t help_context = 0;
  // Owned: released with the outer exception (shared between copies of one thrown object).
  std::shared_ptr<QelException> inner;
  // Filled by the reporter's exception hook.
  void* stack_info = nullptr;
  uint32_t reserved = 0;

 private:
  std::u16string message_;
};

// Raised for an abnormal termination of C++ run-time code.
class BcbTermination : public QelException {
 public:
  BcbTermination();
};

// The program's own exception class, when it installs one: a maker of its exceptions.
using ExceptionMaker = std::function<std::unique_ptr<QelException>(const std::u16string&)>;
void SetHostExceptionMaker(ExceptionMaker maker);

// An exception of the program's class when one is installed, else a QelException.
std::unique_ptr<QelException> CreateQelException(const std::u16string& message);

// Called with every exception object as it is freed (after its inner exception).
using FreedExceptionHook = void (*)(QelException*);
void SetFreedExceptionHook(FreedExceptionHook hook);

}  // namespace vt::crash
