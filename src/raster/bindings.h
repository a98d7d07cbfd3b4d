// The function registry: each unit registers the variants of its routines with the processor
// features each needs, and binds its routine variables to the best one. The default rule lets
// the latest-registered variant whose features are all present win.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/cpu_features.h"
#include "raster/ns.h"

namespace vt::VT_RASTER_NS {

using Routine = void (*)();

template <typename F>
Routine AsRoutine(F* routine) {
  return reinterpret_cast<Routine>(routine);
}

struct TImplementation {
  int id = 0;
  Routine routine = nullptr;
  CpuFeatureSet required = 0;
  int flags = 0;
};

// Lower is better; 2147483647 disqualifies.
using PriorityRoutine = std::function<int(const TImplementation&)>;
inline constexpr int kInvalidPriority = 2147483647;

// 0 when every required feature is in `features`, else kInvalidPriority.
int PriorityFor(const TImplementation& impl, CpuFeatureSet features);
// PriorityFor the features QueryCpuFeatures reports.
int FeaturePriority(const TImplementation& impl);

class TFunctionRegistry {
 public:
  explicit TFunctionRegistry(std::string name) : Name(std::move(name)) {}

  template <typename F>
  void AddVariant(int id, F* routine, CpuFeatureSet required = 0, int flags = 0) {
    impls_.push_back({id, AsRoutine(routine), required, flags});
  }
  template <typename F>
  void BindVariable(int id, F** variable) {
    bindings_.push_back({id, variable, [](void* var, Routine r) {
                           *static_cast<F**>(var) = reinterpret_cast<F*>(r);
                         }});
  }

  // The best variant of `id` by the priority routine (FeaturePriority when empty); ties go to
  // the later registration. Null when none qualifies.
  Routine SelectVariant(int id, const PriorityRoutine& priority = {}) const;
  void BindAll(const PriorityRoutine& priority = {});
  void ClearAll();

  const std::vector<TImplementation>& Implementations() const { return impls_; }

  std::string Name;

 private:
  struct Binding {
    int id;
    void* variable;
    void (*assign)(void* variable, Routine routine);
  };
  std::vector<TImplementation> impls_;
  std::vector<Binding> bindings_;
};

// The registry list of this copy of the library.
TFunctionRegistry& CreateRegistry(const std::string& name);
const std::vector<std::unique_ptr<TFunctionRegistry>>& Registries();
void FreeRegistries();

}  // namespace vt::VT_RASTER_NS
