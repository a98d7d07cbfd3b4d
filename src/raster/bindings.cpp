/*
 * Holds registries of routine variants and picks one per id for the processor. Variants and
 * variables are registered first. BindAll then writes the chosen routine into each variable, or
 * null when none qualifies, so a variant added later needs another BindAll.
 */
#include "raster/bindings.h"

namespace vt::VT_RASTER_NS {
namespace {

std::vector<std::unique_ptr<TFunctionRegistry>>& List() {
  static std::vector<std::unique_ptr<TFunctionRegistry>> list;
  return list;
}

}  // namespace

int PriorityFor(const TImplementation& impl, CpuFeatureSet features) {
  // With required 6 and features 2, 6 & ~2 leaves 4, a missing feature, so the variant is
  // disqualified.
  return (impl.required & ~features) == 0 ? 0 : kInvalidPriority;
}

int FeaturePriority(const TImplementation& impl) {
  return PriorityFor(impl, QueryCpuFeatures());
}

Routine TFunctionRegistry::SelectVariant(int id, const PriorityRoutine& priority) const {
  int best = kInvalidPriority;
  Routine result = nullptr;
  // Walking backwards with a strict comparison lets the latest registration win a tie.
  for (auto it = impls_.rbegin(); it != impls_.rend(); ++it) {
    if (it->id != id) continue;
    const int p = priority ? priority(*it) : FeaturePriority(*it);
    if (p < best) {
      best = p;
      result = it->routine;
    }
  }
  return result;
}

void TFunctionRegistry::BindAll(const PriorityRoutine& priority) {
  for (const Binding& b : bindings_) b.assign(b.variable, SelectVariant(b.id, priority));
}

void TFunctionRegistry::ClearAll() {
  impls_.clear();
  bindings_.clear();
}

TFunctionRegistry& CreateRegistry(const std::string& name) {
  List().push_back(std::make_unique<TFunctionRegistry>(name));
  return *List().back();
}

const std::vector<std::unique_ptr<TFunctionRegistry>>& Registries() {
  return List();
}

void FreeRegistries() {
  List().clear();
}

}  // namespace vt::VT_RASTER_NS
