#include "crash/core/settings_password.h"

#include <optional>

#include "base/text.h"
#include "crash/core/base64.h"
#include "crash/core/blowfish.h"

namespace vt::crash {
namespace {

// The fixed counter words of the two passes.
constexpr uint32_t kServerPass = 0x51E7A3C5;
constexpr uint32_t kAccountPass = 0x2B9D4F17;

// Pads to whole blocks (n bytes of value n, 1 to 8) and enciphers in counter mode.
void PadAndEncipher(std::string& data, std::string_view key, uint32_t pass) {
  const size_t n = 8 - data.size() % 8;
  data.append(n, static_cast<char>(n));
  BlowfishCryptBuffer(reinterpret_cast<uint8_t*>(data.data()), data.size(), true,
                      BlowfishOrder::kStandard, BlowfishCounter(pass, 0), key);
}

// Deciphers one pass; false when the padding it leaves is not there.
bool DecipherPass(std::string& data, std::string_view key, uint32_t pass) {
  if (key.empty() || data.empty() || data.size() % 8 != 0) return false;
  const size_t before = data.size();
  BlowfishDecryptUnpad(data, key, pass, 0);
  return data.size() < before;
}

}  // namespace

std::u16string DecipherSettingsPassword(std::string_view stored, std::string_view server,
                                        std::string_view account_utf8) {
  std::optional<std::string> data = Base64DecodeStr(stored);
  if (!data || !DecipherPass(*data, server, kServerPass) ||
      !DecipherPass(*data, account_utf8, kAccountPass))
    return {};
  return base::FromUtf8(*data);
}

std::string EncipherSettingsPassword(std::string_view password_utf8, std::string_view server,
                                     std::string_view account_utf8) {
  std::string data(password_utf8);
  PadAndEncipher(data, account_utf8, kAccountPass);
  PadAndEncipher(data, server, kServerPass);
  return Base64EncodeStr(data);
}

}  // namespace vt::crash
