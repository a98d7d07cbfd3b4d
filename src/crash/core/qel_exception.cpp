/*
 * Creates exception objects through a replaceable maker and reports their destruction to a
 * replaceable hook. Both are process-wide: a mutex guards the maker, and the hook is an atomic
 * pointer.
 */
#include "crash/core/qel_exception.h"

#include <atomic>
#include <mutex>

#include "base/text.h"

namespace vt::crash {
namespace {

std::atomic<FreedExceptionHook> g_freed_hook{nullptr};

std::mutex& MakerLock() {
  static std::mutex lock;
  return lock;
}

ExceptionMaker& Maker() {
  static ExceptionMaker maker;
  return maker;
}

}  // namespace

QelException::QelException(const std::u16string& message)
    : std::runtime_error(base::ToUtf8(message)), message_(message) {}

QelException::~QelException() {
  inner.reset();
  // Derived parts are already destroyed here, so the hook must treat the object as a plain
  // QelException.
  if (FreedExceptionHook hook = g_freed_hook.load()) hook(this);
}

void QelException::SetMessage(const std::u16string& message) {
  // Reassigning the base part keeps what() in step with message_.
  static_cast<std::runtime_error&>(*this) = std::runtime_error(base::ToUtf8(message));
  message_ = message;
}

BcbTermination::BcbTermination() : QelException(u"Abnormal program termination") {}

void SetHostExceptionMaker(ExceptionMaker maker) {
  std::lock_guard<std::mutex> hold(MakerLock());
  Maker() = std::move(maker);
}

std::unique_ptr<QelException> CreateQelException(const std::u16string& message) {
  ExceptionMaker maker;
  {
    // Only the copy is made under the lock, so a maker may itself call SetHostExceptionMaker
    // without deadlock.
    std::lock_guard<std::mutex> hold(MakerLock());
    maker = Maker();
  }
  if (maker) {
    if (auto made = maker(message)) {
      made->SetMessage(message);
      return made;
    }
  }
  return std::make_unique<QelException>(message);
}

void SetFreedExceptionHook(FreedExceptionHook hook) { g_freed_hook.store(hook); }

}  // namespace vt::crash
