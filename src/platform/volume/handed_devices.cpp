/*
 * Keeps one process-wide listing of volumes, with a callback that requests them, behind a single
 * mutex. SetGivenVolumes replaces list, callback and flag together, so a reader sees the old
 * listing or the new one whole. Lookups match on device and offset, and AskHelperFor passes the
 * matching entry to the callback.
 */
#include "platform/volume/handed_devices.h"

#include <algorithm>
#include <mutex>

#include "platform/volume/served_window.h"

namespace vt::volume {

namespace {

struct GivenListing {
  std::mutex mutex;
  std::vector<GivenVolume> volumes;
  GrantRequester requester;
  bool listed = false;
};

GivenListing& TheListing() {
  static GivenListing* listing = new GivenListing;  // read by workers until the process ends
  return *listing;
}

}  // namespace

void SetGivenVolumes(std::vector<GivenVolume> volumes, GrantRequester requester) {
  GivenListing& l = TheListing();
  std::lock_guard<std::mutex> hold(l.mutex);
  l.volumes = std::move(volumes);
  l.requester = std::move(requester);
  l.listed = true;
}

std::vector<GivenVolume> GivenVolumes() {
  GivenListing& l = TheListing();
  std::lock_guard<std::mutex> hold(l.mutex);
  return l.volumes;
}

bool HelperListed() {
  GivenListing& l = TheListing();
  std::lock_guard<std::mutex> hold(l.mutex);
  return l.listed;
}

std::optional<HelperGrant> AskHelperFor(const std::string& path, uint64_t offset,
                                        std::optional<uint64_t> length) {
  GivenVolume asked;
  GrantRequester requester;
  {
    GivenListing& l = TheListing();
    std::lock_guard<std::mutex> hold(l.mutex);
    auto it = std::find_if(l.volumes.begin(), l.volumes.end(), [&](const GivenVolume& v) {
      return v.device == path && v.offset == offset && (!length || *length == v.length);
    });
    // No value means nobody was asked; a grant without a window is the requester's own answer.
    if (it == l.volumes.end() || !l.requester) return std::nullopt;
    // Entry and callback are copied out because the call below may wait long, and a concurrent
    // ClearGivenVolumes must neither block on it nor destroy the function while it runs.
    asked = *it;
    requester = l.requester;
  }
  return requester(asked);
}

bool HelperLeftOut(const std::string& path, uint64_t offset) {
  GivenListing& l = TheListing();
  std::lock_guard<std::mutex> hold(l.mutex);
  if (!l.listed || !path.starts_with("/dev/")) return false;
  // With an empty listing in place none_of is true, so every offset of a /dev/ path counts as left
  // out.
  return std::none_of(l.volumes.begin(), l.volumes.end(),
                      [&](const GivenVolume& v) { return v.device == path && v.offset == offset; });
}

void ClearGivenVolumes() {
  GivenListing& l = TheListing();
  std::lock_guard<std::mutex> hold(l.mutex);
  l.volumes.clear();
  l.requester = nullptr;
  l.listed = false;
}

}  // namespace vt::volume
