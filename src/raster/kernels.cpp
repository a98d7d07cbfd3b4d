/*
 * Evaluates the weighting curves of the kernels and describes each concrete class with a TClass
 * record, through which kernels can be created and their parameters read or set by name. The
 * windowed sinc family shares one Evaluate, which multiplies a sinc by the WindowAt of the
 * subclass and cuts the product off at the width; the other kernels compute their own curve.
 * Parameter setters drop unusable values, store a changed one and then notify the observer, so a
 * repeated value causes no notification. Property access runs through these same setters and so
 * obeys the same limits.
 */
#include "raster/kernels.h"

#include <algorithm>
#include <cmath>

#include "raster/containers.h"

namespace vt::VT_RASTER_NS {
namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Normalised sinc, with zeros at the nonzero integers. The test for 0 returns the limit and avoids
// 0/0; Sinc(0.5) is 1 / (pi / 2), about 0.637.
long double Sinc(long double x) {
  if (x == 0) return 1;
  return std::sin(kPi * x) / (kPi * x);
}

// The accessors are template arguments, so the lambdas need no captures. The casts to K are
// unchecked: a property may be used only on an object that really is a K.
template <typename K, double (K::*Get)() const, void (K::*Set)(double)>
constexpr PropInfo FloatProp(const char* name) {
  return {name, PropKind::kFloat,
          [](const TPersistent& o) -> PropValue { return (static_cast<const K&>(o).*Get)(); },
          [](TPersistent& o, const PropValue& v) { (static_cast<K&>(o).*Set)(AsFloat(v)); }};
}

template <typename K>
TPersistent* Create() {
  return new K;
}

// The null last field means no factory: this class is abstract, as is TWindowedSincKernel below.
const TClass kCustomKernelClass{"TCustomKernel", nullptr, {}, nullptr};

const PropInfo kWindowedProps[] = {
    FloatProp<TWindowedSincKernel, &TWindowedSincKernel::Width, &TWindowedSincKernel::SetWidth>(
        "Width")};
const TClass kWindowedSincClass{"TWindowedSincKernel", &kCustomKernelClass, kWindowedProps,
                                nullptr};

const PropInfo kCubicProps[] = {
    FloatProp<TCubicKernel, &TCubicKernel::Coeff, &TCubicKernel::SetCoeff>("Coeff")};
const PropInfo kHermiteProps[] = {
    FloatProp<THermiteKernel, &THermiteKernel::Bias, &THermiteKernel::SetBias>("Bias"),
    FloatProp<THermiteKernel, &THermiteKernel::Tension, &THermiteKernel::SetTension>("Tension")};
const PropInfo kSinshProps[] = {
    FloatProp<TSinshKernel, &TSinshKernel::Width, &TSinshKernel::SetWidth>("Width"),
    FloatProp<TSinshKernel, &TSinshKernel::Coeff, &TSinshKernel::SetCoeff>("Coeff")};
const PropInfo kGaussianProps[] = {
    FloatProp<TGaussianKernel, &TGaussianKernel::Sigma, &TGaussianKernel::SetSigma>("Sigma")};
// Written out by hand because Terms is an integer, which FloatProp doesn't handle.
const PropInfo kAlbrechtProps[] = {
    {"Terms", PropKind::kInteger,
     [](const TPersistent& o) -> PropValue {
       return int64_t{static_cast<const TAlbrechtKernel&>(o).Terms()};
     },
     [](TPersistent& o, const PropValue& v) {
       static_cast<TAlbrechtKernel&>(o).SetTerms(static_cast<int>(AsInteger(v)));
     }}};

const TClass kBoxClass{"TBoxKernel", &kCustomKernelClass, {}, Create<TBoxKernel>};
const TClass kLinearClass{"TLinearKernel", &kCustomKernelClass, {}, Create<TLinearKernel>};
const TClass kCosineClass{"TCosineKernel", &kCustomKernelClass, {}, Create<TCosineKernel>};
const TClass kSplineClass{"TSplineKernel", &kCustomKernelClass, {}, Create<TSplineKernel>};
const TClass kCubicClass{"TCubicKernel", &kCustomKernelClass, kCubicProps, Create<TCubicKernel>};
const TClass kMitchellClass{"TMitchellKernel", &kCustomKernelClass, {}, Create<TMitchellKernel>};
// The parent is the windowed sinc class, where Width is listed, so this record lists only Terms.
const TClass kAlbrechtClass{"TAlbrechtKernel", &kWindowedSincClass, kAlbrechtProps,
                            Create<TAlbrechtKernel>};
const TClass kLanczosClass{"TLanczosKernel", &kWindowedSincClass, {}, Create<TLanczosKernel>};
const TClass kGaussianClass{"TGaussianKernel", &kWindowedSincClass, kGaussianProps,
                            Create<TGaussianKernel>};
const TClass kBlackmanClass{"TBlackmanKernel", &kWindowedSincClass, {}, Create<TBlackmanKernel>};
const TClass kHannClass{"THannKernel", &kWindowedSincClass, {}, Create<THannKernel>};
const TClass kHammingClass{"THammingKernel", &kWindowedSincClass, {}, Create<THammingKernel>};
const TClass kSinshClass{"TSinshKernel", &kCustomKernelClass, kSinshProps, Create<TSinshKernel>};
const TClass kHermiteClass{"THermiteKernel", &kCustomKernelClass, kHermiteProps,
                           Create<THermiteKernel>};

// KernelClasses hands out this array, so a new kernel has to be added here as well as given a
// TClass record.
const TClass* const kKernelClasses[] = {
    &kBoxClass,      &kLinearClass,   &kCosineClass,  &kSplineClass,   &kCubicClass,
    &kMitchellClass, &kAlbrechtClass, &kLanczosClass, &kGaussianClass, &kBlackmanClass,
    &kHannClass,     &kHammingClass,  &kSinshClass,   &kHermiteClass};

// Row n holds the n + 2 coefficients for that many terms, lowest order first; the rest of the row
// is zero-filled. Seven terms use row 5.
const double kAlbrecht[10][11] = {
    {0.5383553947, 0.4616446053},
    {0.346100822, 0.4973406351, 0.1565585429},
    {0.2269824128, 0.4572540708, 0.273199028, 0.04256448842},
    {0.148942606, 0.3860011736, 0.3409774032, 0.1139879604, 0.01009085671},
    {0.09716762001, 0.3088452225, 0.3626233714, 0.1889533255, 0.04020957141, 0.002200889087},
    {0.06396442411, 0.239938646, 0.3501595632, 0.247741119, 0.08543825606, 0.01232020337,
     0.0004377882579},
    {0.0421072107, 0.1820762266, 0.3177137811, 0.2844380014, 0.1367622378, 0.03340380535,
     0.003416772167, 8.196493378e-05},
    {0.02761437316, 0.1353822288, 0.2752872345, 0.2988433353, 0.1853193303, 0.06488844825,
     0.01176419103, 0.0008859875801, 1.487114699e-05},
    {0.01799082254, 0.09879595861, 0.229883817, 0.2941130191, 0.2243389778, 0.1032488062,
     0.02756741094, 0.003839586229, 0.0002189717084, 2.629816653e-06},
    {0.01187171278, 0.0719533652, 0.1878871609, 0.2758081741, 0.2489042432, 0.1417298672,
     0.05020029762, 0.01045896491, 0.001136151127, 4.962859817e-05, 4.343032627e-07},
};

// Stores a changed value and tells the observer.
template <typename T>
bool Store(T& field, T value) {
  // Returns whether the field changed. It doesn't notify by itself; the setters do that when it
  // returns true, after any derived state has been updated.
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

const TClass* const* KernelClasses(int& count) {
  count = static_cast<int>(std::size(kKernelClasses));
  return kKernelClasses;
}

// Any kernel class is accepted as the source, not just the class of this object. A null source or
// one that isn't a kernel is left to the base class.
void TCustomKernel::Assign(const TPersistent* source) {
  if (!source || !source->ClassType().InheritsFrom(kCustomKernelClass)) {
    return TPersistent::Assign(source);
  }
  CopyProperties(*source, *this, kAllButMethods);
}

void TCustomKernel::NotifyKernelChanged() {
  if (Observer) Observer->Changed();
}

const TClass& TBoxKernel::ClassType() const {
  return kBoxClass;
}
// Both ends are included, so a point exactly halfway between two pixels gives each a weight of 1.
float TBoxKernel::Evaluate(float x) const {
  return x >= -0.5f && x <= 0.5f ? 1 : 0;
}

const TClass& TLinearKernel::ClassType() const {
  return kLinearClass;
}
float TLinearKernel::Evaluate(float x) const {
  const long double t = std::fabs(static_cast<long double>(x));
  return t < 1 ? static_cast<float>(1 - t) : 0;
}

const TClass& TCosineKernel::ClassType() const {
  return kCosineClass;
}
// A raised cosine falling from 1 at the centre through 0.5 at t = 0.5 to 0 at t = 1.
float TCosineKernel::Evaluate(float x) const {
  const long double t = std::fabs(static_cast<long double>(x));
  return t < 1 ? static_cast<float>((std::cos(kPi * t) + 1) / 2) : 0;
}

const TClass& TSplineKernel::ClassType() const {
  return kSplineClass;
}
// The cubic B-spline. The pieces meet at t = 1 with 1/6. At whole distances the weights are 1/6,
// 2/3 and 1/6, which sum to 1 but blur even an unscaled image.
float TSplineKernel::Evaluate(float x) const {
  const long double t = std::fabs(static_cast<long double>(x));
  if (t < 1) return static_cast<float>(t * t * t / 2 - t * t + 2.0L / 3);
  if (t < 2) return static_cast<float>((2 - t) * (2 - t) * (2 - t) / 6);
  return 0;
}

const TClass& TMitchellKernel::ClassType() const {
  return kMitchellClass;
}
// Both pieces give 1/18 at t = 1, and the outer one reaches 0 at t = 2. The centre weighs 16/18,
// so the weights at whole distances, 1/18 + 16/18 + 1/18, sum to 1.
float TMitchellKernel::Evaluate(float x) const {
  const long double t = std::fabs(static_cast<long double>(x)), t2 = t * t, t3 = t2 * t;
  if (t < 1) return static_cast<float>((21 * t3 - 36 * t2 + 16) / 18);
  if (t < 2) return static_cast<float>((36 * t2 - 7 * t3 - 60 * t + 32) / 18);
  return 0;
}

const TClass& TCubicKernel::ClassType() const {
  return kCubicClass;
}
float TCubicKernel::Evaluate(float x) const {
  const long double a = coeff_, t = std::fabs(static_cast<long double>(x)), t2 = t * t, t3 = t2 * t;
  if (t < 1) return static_cast<float>((a + 2) * t3 - (a + 3) * t2 + 1);
  if (t < 2) return static_cast<float>(a * (t3 - 5 * t2 + 8 * t - 4));
  return 0;
}
void TCubicKernel::SetCoeff(double value) {
  if (Store(coeff_, value)) NotifyKernelChanged();
}

const TClass& THermiteKernel::ClassType() const {
  return kHermiteClass;
}
// The four unit intervals from -2 to 2 each have their own polynomial, selected by f; t is the
// position within the interval. Tension scales both tangent factors g and h, and a tension of 1
// removes them. Bias shifts weight between them, so a nonzero bias makes the curve asymmetric and
// the sign of x matters. With both at 0, g = h = 0.5 and x = 0.5 gives 0.5 + 0.125 * 0.5 = 0.5625,
// the same as the cubic kernel at -0.5.
float THermiteKernel::Evaluate(float x) const {
  const long double f = std::floor(static_cast<long double>(x));
  const long double t = std::fabs(f - x), t2 = t * t, t3 = t2 * t;
  const long double p = 3 * t2 - 2 * t3, q = t - 2 * t2 + t3, r = t3 - t2;
  const long double m = (1 - static_cast<long double>(tension_)) / 2;
  const long double g = m * (1 - bias_), h = m * (1 + bias_);
  if (f == 0) return static_cast<float>(q * (h - g) + (1 - p) - r * h);
  if (f == 1) return static_cast<float>(-q * h);
  if (f == -2) return static_cast<float>(g * r);
  if (f == -1) return static_cast<float>(p + g * q + r * (h - g));
  return 0;
}
void THermiteKernel::SetBias(double value) {
  if (Store(bias_, value)) NotifyKernelChanged();
}
void THermiteKernel::SetTension(double value) {
  if (Store(tension_, value)) NotifyKernelChanged();
}

const TClass& TSinshKernel::ClassType() const {
  return kSinshClass;
}
// At 0 the quotient would be 0/0, so its limit of 1 is returned. The width takes no part in the
// curve; it is reported through SupportWidth.
float TSinshKernel::Evaluate(float x) const {
  if (x == 0) return 1;
  const long double c = coeff_;
  return static_cast<float>(std::sin(kPi * x) * c / std::sinh(kPi * c * x));
}
void TSinshKernel::SetWidth(double value) {
  if (value > 0 && Store(width_, value)) NotifyKernelChanged();
}
// A coefficient of 0 would make both the numerator and the sinh zero.
void TSinshKernel::SetCoeff(double value) {
  if (value != 0 && Store(coeff_, value)) NotifyKernelChanged();
}

// The cut-off comes before WindowAt, so windows are evaluated only for distances from 0 up to, but
// not including, the width.
float TWindowedSincKernel::Evaluate(float x) const {
  const long double t = std::fabs(static_cast<long double>(x));
  if (t >= width_) return 0;
  return static_cast<float>(WindowAt(t) * Sinc(t));
}
void TWindowedSincKernel::SetWidth(double value) {
  if (value <= 0) return;
  // The cap is applied before the comparison: setting 20 when the width is already 16 changes
  // nothing and notifies nobody.
  if (Store(width_, std::min(value, 16.0))) {
    // Must be updated before the notification, because an observer may evaluate the kernel at once
    // and the windows use the reciprocal.
    reciprocal_ = 1 / width_;
    NotifyKernelChanged();
  }
}
long double TWindowedSincKernel::Cosine(long double x) const {
  return std::cos(kPi * x * reciprocal_);
}

const TClass& TLanczosKernel::ClassType() const {
  return kLanczosClass;
}
// The central lobe of a sinc stretched to the width, which falls to 0 at the edge.
long double TLanczosKernel::WindowAt(long double x) const {
  return Sinc(x * reciprocal_);
}

const TClass& TBlackmanKernel::ClassType() const {
  return kBlackmanClass;
}
long double TBlackmanKernel::WindowAt(long double x) const {
  const long double c = Cosine(x);
  // The usual 0.42 + 0.5 cos(a) + 0.08 cos(2a), rewritten with cos(2a) = 2c * c - 1 to need a
  // single cosine. At the edge c = -1 and the sum is 0.
  return 0.34L + 0.5L * c + 0.16L * c * c;
}

const TClass& THannKernel::ClassType() const {
  return kHannClass;
}
long double THannKernel::WindowAt(long double x) const {
  return 0.5L + 0.5L * Cosine(x);
}

const TClass& THammingKernel::ClassType() const {
  return kHammingClass;
}
long double THammingKernel::WindowAt(long double x) const {
  // At the edge the cosine is -1 and the window still has 0.08, so the window itself doesn't reach
  // 0.
  return 0.54L + 0.46L * Cosine(x);
}

const TClass& TGaussianKernel::ClassType() const {
  return kGaussianClass;
}
long double TGaussianKernel::WindowAt(long double x) const {
  // Equals 2 to the power of -x * x / sigma, so the window halves at x = sqrt(sigma). It doesn't
  // depend on the width; Evaluate merely cuts it off there.
  return std::exp(x * x * (-std::log(2.0L) / sigma_));
}
void TGaussianKernel::SetSigma(double value) {
  if (value > 0 && Store(sigma_, value)) NotifyKernelChanged();
}

TAlbrechtKernel::TAlbrechtKernel() {
  // Selects the coefficient row too. WindowAt would otherwise index through a null pointer.
  SetTerms(7);
}
const TClass& TAlbrechtKernel::ClassType() const {
  return kAlbrechtClass;
}
long double TAlbrechtKernel::WindowAt(long double x) const {
  const long double c = Cosine(x);
  long double sum = coefficients_[terms_ - 1];
  // Horner's scheme in c, from the last coefficient down to the first, so one cosine serves all
  // terms.
  for (int k = terms_ - 2; k >= 0; --k) sum = sum * c + coefficients_[k];
  return sum;
}
void TAlbrechtKernel::SetTerms(int value) {
  value = std::clamp(value, 2, 11);
  if (!Store(terms_, value)) return;
  // The clamp to 2..11 keeps this index within 0..9. Count and row must change together, since
  // WindowAt reads terms_ values from the row.
  coefficients_ = kAlbrecht[value - 2];
  NotifyKernelChanged();
}

}  // namespace vt::VT_RASTER_NS
