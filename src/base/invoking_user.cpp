/*
 * Tells whether a root process was started by another user, judging by its ids and by the
 * variables that pkexec and sudo set. InvokingUser needs a valid uid from them, while
 * EnvironmentIsOwn is stricter and lets their mere presence decide.
 */
#include "base/invoking_user.h"

#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <string_view>

namespace vt::base {

namespace {

constexpr const char* kInvokerVariables[] = {"PKEXEC_UID", "SUDO_UID"};

// A uid given in the environment: decimal digits only, in range, not root.
std::optional<uid_t> UidFromEnv(const char* name) {
  const char* text = std::getenv(name);
  if (!text) return std::nullopt;
  std::string_view digits(text);
  // Ten digits reach at most 9999999999, so the sum below cannot overflow 64 bits.
  if (digits.empty() || digits.size() > 10 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  uint64_t v = 0;
  for (char c : digits) v = v * 10 + static_cast<uint64_t>(c - '0');
  // The largest uid_t value is (uid_t)-1, which system calls take as "no id", so it is refused
  // along with root.
  if (v == 0 || v >= std::numeric_limits<uid_t>::max()) return std::nullopt;
  return static_cast<uid_t>(v);
}

}  // namespace

std::optional<uid_t> InvokingUser() {
  if (::getuid() != 0) return std::nullopt;
  for (const char* name : kInvokerVariables)
    if (std::optional<uid_t> uid = UidFromEnv(name)) return uid;
  return std::nullopt;
}

bool EnvironmentIsOwn() {
  if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) return false;
  if (::geteuid() != 0) return true;
  for (const char* name : kInvokerVariables)
    if (std::getenv(name)) return false;
  return true;
}

}  // namespace vt::base
