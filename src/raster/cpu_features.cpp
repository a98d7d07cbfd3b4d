/*
 * Turns raw cpuid values into a set of feature bits. Reading and decoding are separate steps, so
 * decoding also works on leaf values made up by a caller. QueryCpuFeatures joins the two and keeps
 * the result for later calls.
 */
#include "raster/cpu_features.h"

#include <cpuid.h>

namespace vt::VT_RASTER_NS {
namespace {

bool Bit(uint32_t value, int bit) {
  return (value >> bit) & 1;
}

bool Has(const CpuIdLeaves& l, CpuFeature f) {
  // Processors below family 5 get no features; an eax of 0x6F0 means family 6 and passes.
  if (!l.id_available || ((l.leaf1_eax >> 8) & 0xF) < 5) return false;
  // Only a maximum above 0x80000000 means that leaf 0x80000001 exists.
  const bool extended = l.max_extended > 0x80000000u;
  switch (f) {
    case kCpuMmx:
      return Bit(l.leaf1_edx, 23);
    case kCpuExMmx:
      // SSE brings the extended MMX instructions with it; processors without SSE may report them
      // in the extended leaf.
      return Bit(l.leaf1_edx, 25) || (extended && Bit(l.ext1_edx, 22));
    case kCpuSse:
      return Bit(l.leaf1_edx, 25);
    case kCpuSse2:
      return Bit(l.leaf1_edx, 26);
    case kCpu3dNow:
      return extended && Bit(l.ext1_edx, 31);
    case kCpuEx3dNow:
      return extended && Bit(l.ext1_edx, 30);
  }
  return false;
}

std::optional<CpuFeatureSet> cached;
std::optional<CpuFeatureSet> override_set;

}  // namespace

CpuFeatureSet DecodeCpuFeatures(const CpuIdLeaves& leaves) {
  CpuFeatureSet set = 0;
  for (int f = kCpuMmx; f <= kCpuEx3dNow; ++f) {
    if (Has(leaves, static_cast<CpuFeature>(f))) set |= FeatureBit(static_cast<CpuFeature>(f));
  }
  return set;
}

CpuIdLeaves ReadCpuIdLeaves() {
  CpuIdLeaves l;
  unsigned a = 0, b = 0, c = 0, d = 0;
  l.id_available = __get_cpuid(1, &a, &b, &c, &d) != 0;
  l.leaf1_eax = a;
  l.leaf1_edx = d;
  l.max_extended = __get_cpuid_max(0x80000000u, nullptr);
  if (l.max_extended > 0x80000000u && __get_cpuid(0x80000001u, &a, &b, &c, &d)) l.ext1_edx = d;
  return l;
}

CpuFeatureSet QueryCpuFeatures() {
  // The override leaves the cached set alone, so clearing it brings the real features back.
  if (override_set) return *override_set;
  if (!cached) cached = DecodeCpuFeatures(ReadCpuIdLeaves());
  return *cached;
}

void OverrideCpuFeatures(std::optional<CpuFeatureSet> features) {
  override_set = features;
}

}  // namespace vt::VT_RASTER_NS
