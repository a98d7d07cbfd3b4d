/*
 * Keeps an install identifier in the registry store and posts it with the version to the feedback
 * server. PostInstallStatus starts a worker that builds the form, sends it and frees itself.
 * Errors go to the debug output and do not reach the caller.
 */
#include "services/install_stats.h"

#include <memory>
#include <mutex>

#include "base/debug_output.h"
#include "platform/net/form_encoding.h"
#include "platform/store/error.h"
#include "platform/store/registry_routines.h"
#include "platform/sys/guid.h"
#include "services/feedback_post.h"
#include "services/server_addresses.h"
#include "services/worker_support.h"

namespace vt::services {

namespace {

constexpr char16_t kProductId[] = u"16";

// Store errors stop here, so GetInstallGuid can still return the identifier it has just made.
void StoreInstallGuid(const base::String& guid) {
  try {
    auto key = store::Key::Open(store::RootKey::ClassesRoot, kInstallGuidKey,
                                store::GetRegistryAccess(false), true);
    if (key) key->Write(kInstallGuidValue, store::Value::OfString(guid));
  } catch (const store::Error& e) {
    base::DebugOutput(std::string("The install identifier could not be stored: ") + e.what());
  }
}

}  // namespace

base::String GetInstallGuid() {
  // One identifier per machine, even when two threads ask at once.
  static std::mutex m;
  // Held over reading, making and storing; otherwise two threads could both find nothing and
  // return different identifiers.
  std::lock_guard g(m);
  base::String guid;
  store::ReadRegString(store::RootKey::ClassesRoot, kInstallGuidKey, kInstallGuidValue, true, guid);
  if (!guid.empty()) return guid;
  guid = sys::CreateGuidText();
  StoreInstallGuid(guid);
  return guid;
}

void PostInstallStatus(const base::String& version, const base::String& install_guid) {
  try {
    // The pointer owns the thread until Resume has succeeded, so an exception from there still
    // deletes it. The worker may already be gone when release() runs, which only gives up the
    // pointer; don't use the object after Resume.
    auto thread = std::make_unique<TSetupPostThread>(kProductId, version, install_guid);
    thread->Resume();
    thread.release();  // it frees itself when done
  } catch (const std::exception& e) {
    base::DebugOutput(std::string("The install statistics could not be sent: ") + e.what());
  }
}

TSetupPostThread::TSetupPostThread(base::String product_id, base::String version,
                                   base::String install_guid, base::Dispatcher& dispatcher)
    : base::TThread(dispatcher),
      product_id_text_(std::move(product_id)),
      product_ver_(std::move(version)),
      install_guid_(std::move(install_guid)) {
  SetFreeOnTerminate(true);
}

TSetupPostThread::~TSetupPostThread() {
  // Must come first: Execute uses the members, which are destroyed right after this body.
  EndBeforeDestruction(*this);
}

void TSetupPostThread::Execute() {
  params_.Add(u"product_ver=" + product_ver_);
  params_.Add(u"product_id=" + product_id_text_);
  params_.Add(u"gu_id=" + install_guid_);
  // Timeouts is read on the worker thread, so change it before Resume.
  net::HttpRequest request = FeedbackRequest(FeedbackServerUrl(kStatisticsPath), Timeouts);
  request.headers = {"Content-Type: application/x-www-form-urlencoded "};
  net::HttpReply reply = net::HttpPost(request, net::FormUrlEncodeFields(params_));
  if (!reply.Ok()) {
    base::DebugOutput("The install statistics were not taken: " + reply.FailureText());
    // Atomic, because Failed() may be called from another thread.
    failed_.store(true);
    Terminate();
  }
}

}  // namespace vt::services
