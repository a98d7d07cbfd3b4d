// The resamplers' class references and published properties.
#include "raster/resampler_classes.h"

#include "raster/resamplers.h"

namespace vt::VT_RASTER_NS {
namespace {

// Matches the creator slot of a class record; the caller receives a plain new object to own.
template <typename T>
TPersistent* Create() {
  return new T;
}

// The cast is unchecked, so these accessors must only be given a TKernelResampler; their table
// hangs on that class alone.
const TKernelResampler& AsKernel(const TPersistent& o) {
  return static_cast<const TKernelResampler&>(o);
}
TKernelResampler& AsKernel(TPersistent& o) {
  return static_cast<TKernelResampler&>(o);
}

const PropInfo kResamplerProps[] = {
    {"PixelAccessMode", PropKind::kInteger,
     [](const TPersistent& o) -> PropValue {
       return int64_t{static_cast<const TCustomResampler&>(o).PixelAccessMode()};
     },
     [](TPersistent& o, const PropValue& v) {
       // Going through the setter notifies the bitmap when the mode differs. The integer is cast
       // without a range check.
       static_cast<TCustomResampler&>(o).SetPixelAccessMode(
           static_cast<TPixelAccessMode>(AsInteger(v)));
     }},
};

const PropInfo kKernelResamplerProps[] = {
    {"KernelClassName", PropKind::kString,
     [](const TPersistent& o) -> PropValue { return AsKernel(o).KernelClassName(); },
     [](TPersistent& o, const PropValue& v) {
       // A value that holds no string makes std::get throw std::bad_variant_access.
       AsKernel(o).SetKernelClassName(std::get<std::string>(v));
     }},
    {"Kernel", PropKind::kObject,
     [](const TPersistent& o) -> PropValue {
       // The resampler keeps ownership of the kernel it hands out here. The setter below ignores
       // its value, so writing this property never replaces the kernel; KernelClassName and
       // SetKernel do that.
       return static_cast<TPersistent*>(&const_cast<TKernelResampler&>(AsKernel(o)).Kernel());
     },
     [](TPersistent&, const PropValue&) {}},
    {"KernelMode", PropKind::kInteger,
     [](const TPersistent& o) -> PropValue { return int64_t{AsKernel(o).KernelMode()}; },
     [](TPersistent& o, const PropValue& v) {
       AsKernel(o).SetKernelMode(static_cast<TKernelMode>(AsInteger(v)));
     }},
    {"TableSize", PropKind::kInteger,
     [](const TPersistent& o) -> PropValue { return int64_t{AsKernel(o).TableSize()}; },
     [](TPersistent& o, const PropValue& v) {
       AsKernel(o).SetTableSize(static_cast<int>(AsInteger(v)));
     }},
};

}  // namespace

// Has no creator because the class is abstract. It holds PixelAccessMode for the resamplers that
// name it as their parent, directly or through another class.
const TClass kCustomResamplerClass{"TCustomResampler", nullptr, kResamplerProps, nullptr};
const TClass kNearestResamplerClass{
    "TNearestResampler", &kCustomResamplerClass, {}, Create<TNearestResampler>};
const TClass kLinearResamplerClass{
    "TLinearResampler", &kCustomResamplerClass, {}, Create<TLinearResampler>};
// The parent is the linear class, matching the C++ inheritance, so the chain runs draft, linear,
// custom.
const TClass kDraftResamplerClass{
    "TDraftResampler", &kLinearResamplerClass, {}, Create<TDraftResampler>};
const TClass kKernelResamplerClass{"TKernelResampler", &kCustomResamplerClass,
                                   kKernelResamplerProps, Create<TKernelResampler>};

const TClass& TNearestResampler::ClassType() const {
  return kNearestResamplerClass;
}
const TClass& TLinearResampler::ClassType() const {
  return kLinearResamplerClass;
}
// Without this override a draft resampler would report itself as the linear class.
const TClass& TDraftResampler::ClassType() const {
  return kDraftResamplerClass;
}
const TClass& TKernelResampler::ClassType() const {
  return kKernelResamplerClass;
}

}  // namespace vt::VT_RASTER_NS
