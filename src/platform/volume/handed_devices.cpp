#include "platform/volume/handed_devices.h"

#include <fcntl.h>

#include <map>
#include <mutex>

namespace vt::volume {

namespace {

struct Table {
  std::mutex mutex;
  std::map<std::string, base::Fd> devices;
  std::vector<std::string> order;
};

Table& Handed() {
  static Table* table = new Table;  // read by workers until the process ends
  return *table;
}

}  // namespace

void AddHandedDevice(const std::string& path, base::Fd fd) {
  Table& t = Handed();
  std::lock_guard<std::mutex> hold(t.mutex);
  auto [it, added] = t.devices.insert_or_assign(path, std::move(fd));
  if (added) t.order.push_back(path);
}

int DuplicateHandedDevice(const std::string& path) {
  Table& t = Handed();
  std::lock_guard<std::mutex> hold(t.mutex);
  auto it = t.devices.find(path);
  return it == t.devices.end() ? -1 : ::fcntl(it->second.get(), F_DUPFD_CLOEXEC, 0);
}

std::vector<std::string> HandedDevicePaths() {
  Table& t = Handed();
  std::lock_guard<std::mutex> hold(t.mutex);
  return t.order;
}

void ClearHandedDevices() {
  Table& t = Handed();
  std::lock_guard<std::mutex> hold(t.mutex);
  t.devices.clear();
  t.order.clear();
}

}  // namespace vt::volume
