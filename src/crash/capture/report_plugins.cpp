/*
 * Keeps the registered plug-ins and hands out lists of them that do not change afterwards. Each
 * addition or successful removal edits `records` and then publishes a fresh copy, so a reader can
 * go on using an older list without the lock.
 */
#include "crash/capture/report_plugins.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

#include "crash/core/plugin_lists.h"

namespace vt::crash {
namespace {

struct PluginRecord {
  std::u16string name, description;
  std::function<std::string()> report;
  uint8_t flag = 0;
};

// Guards the records, the snapshots and the current pointer together.
std::mutex lock;
std::vector<PluginRecord> records;
// Every list handed out stays: an exception may still report from it.
std::deque<std::vector<ReportPlugin>> snapshots;
const std::vector<ReportPlugin>* current_plugins = nullptr;

// The caller must hold `lock`. A deque does not move its elements when one is appended, so
// pointers to earlier lists stay valid.
void Publish() {
  std::vector<ReportPlugin> plugins;
  for (const PluginRecord& r : records) plugins.push_back({r.name, r.flag == 1, r.report});
  snapshots.push_back(std::move(plugins));
  current_plugins = &snapshots.back();
}

}  // namespace

void AddReportPlugin(const std::u16string& name, const std::u16string& description,
                     std::function<std::string()> report, uint8_t flag) {
  std::lock_guard guard(lock);
  records.push_back({name, description, std::move(report), flag});
  Publish();
}

void RemoveReportPlugin(const std::u16string& name) {
  std::lock_guard guard(lock);
  auto it = std::find_if(records.begin(), records.end(),
                         [&](const PluginRecord& r) { return r.name == name; });
  if (it == records.end()) return;
  records.erase(it);
  Publish();
}

const std::vector<ReportPlugin>* CurrentReportPlugins() {
  std::lock_guard guard(lock);
  // Before the first registration this publishes an empty list, so the result is never null.
  if (current_plugins == nullptr) Publish();
  return current_plugins;
}

std::vector<std::u16string> ReportPluginNames() {
  std::lock_guard guard(lock);
  std::vector<std::u16string> names;
  for (const PluginRecord& r : records) names.push_back(r.name);
  return names;
}

void AddStandardReportPlugins() {
  const std::vector<ReportPlugin> standard = StandardReportPlugins();
  const std::pair<const char16_t*, const char16_t*> order[] = {
      {u"hardware", u"list of installed hardware"},
      {u"processes", u"list of running processes"},
      {u"modules", u"list of loaded modules"}};
  // The table sets the order of registration, and a name that StandardReportPlugins does not offer
  // is skipped. The lock must not be held here, since AddReportPlugin takes it for each entry and
  // std::mutex is not recursive.
  for (const auto& [name, description] : order)
    for (const ReportPlugin& p : standard)
      if (p.name == name) AddReportPlugin(name, description, p.report, 1);
}

void RemoveStandardReportPlugins() {
  for (const char16_t* name : {u"hardware", u"processes", u"modules"}) RemoveReportPlugin(name);
}

}  // namespace vt::crash
