// The processor features the bound routines may require, read once with cpuid. Tests replace
// the set to see which variants a processor without SSE2 would get.
#pragma once

#include <cstdint>
#include <optional>

#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

using CpuFeatureSet = uint8_t;

enum CpuFeature : uint8_t {
  kCpuMmx = 0,
  kCpuExMmx = 1,
  kCpuSse = 2,
  kCpuSse2 = 3,
  kCpu3dNow = 4,
  kCpuEx3dNow = 5,
};

constexpr CpuFeatureSet FeatureBit(CpuFeature f) {
  return static_cast<CpuFeatureSet>(1u << f);
}

// The cpuid values the features are read from.
struct CpuIdLeaves {
  bool id_available = true;  // the identification instruction exists
  uint32_t leaf1_eax = 0;    // family in bits 8-11
  uint32_t leaf1_edx = 0;
  uint32_t max_extended = 0;  // eax of leaf 0x80000000
  uint32_t ext1_edx = 0;      // edx of leaf 0x80000001
};

CpuFeatureSet DecodeCpuFeatures(const CpuIdLeaves& leaves);
CpuIdLeaves ReadCpuIdLeaves();

// Computed on the first call, then cached; an override, while set, is returned instead.
CpuFeatureSet QueryCpuFeatures();
void OverrideCpuFeatures(std::optional<CpuFeatureSet> features);

inline bool HasCpuFeature(CpuFeature f) {
  return (QueryCpuFeatures() & FeatureBit(f)) != 0;
}

}  // namespace vt::VT_RASTER_NS
