// Install statistics: the per-machine install identifier, and the post that reports the
// program's version with it to the feedback server, once per version change.
#pragma once

#include <atomic>

#include "base/string_list.h"
#include "base/thread.h"
#include "platform/net/http.h"

namespace vt::services {

// Where the identifier is kept: value "VTK" of this key under HKEY_CLASSES_ROOT.
inline constexpr char16_t kInstallGuidKey[] = u"CLSID\\{F2E13DF2-260E-4E58-A072-E7D11ABA1B9E}";
inline constexpr char16_t kInstallGuidValue[] = u"VTK";
inline constexpr char16_t kStatisticsPath[] = u"/install_statistics/index.php?p=install_statistics";

// The install identifier: read from the store, or made once ("{...}", random) and stored. When
// it cannot be stored, the new one is still returned and another is made next time.
base::String GetInstallGuid();

// Starts a TSetupPostThread for product "16" and lets it run on its own; errors are dropped.
void PostInstallStatus(const base::String& version, const base::String& install_guid);

// Posts product_ver, product_id and gu_id as a URL-encoded form. Created suspended and freeing
// itself when done; nobody reads the reply.
class TSetupPostThread : public base::TThread {
 public:
  TSetupPostThread(base::String product_id, base::String version, base::String install_guid,
                   base::Dispatcher& dispatcher = base::Dispatcher::Main());
  ~TSetupPostThread() override;

  net::Timeouts Timeouts{10000, 5000, 0};

  // Set when the post failed; the thread then marks itself terminated.
  bool Failed() const { return failed_.load(); }

 protected:
  void Execute() override;

 private:
  base::StringList params_;
  const base::String product_id_text_;
  const base::String product_ver_;
  const base::String install_guid_;
  std::atomic<bool> failed_{false};
};

}  // namespace vt::services
