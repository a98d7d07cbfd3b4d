// The reconstruction kernels of the kernel resampler. x is a distance in source pixels;
// values are computed in extended precision and returned as single.
#pragma once

#include "raster/ns.h"
#include "raster/persistent.h"

namespace vt::VT_RASTER_NS {

// Base of all kernels. A subclass supplies the curve, its reach and, through ClassType, the record
// that Assign uses to recognise a kernel. Setters of subclasses call NotifyKernelChanged after the
// new state is complete.
class TCustomKernel : public TPersistent {
 public:
  // False by default; kernels with negative lobes, such as the cubic and the windowed sincs,
  // return true.
  virtual bool ClampsResult() const { return false; }
  virtual float Evaluate(float x) const = 0;
  // The reach on each side of the centre, not the full span: the linear kernel covers -1 to 1 and
  // returns 1.
  virtual float SupportWidth() const = 0;
  // Copies the published properties from another kernel.
  void Assign(const TPersistent* source) override;

  // Told of parameter changes; nothing in the library sets one.
  TNotifiablePersistent* Observer = nullptr;

 protected:
  // Does nothing while Observer is null. The observer isn't owned, so whoever sets it must keep it
  // alive or clear the pointer.
  void NotifyKernelChanged();
};

// A kernel of fixed width without parameters.
template <int kWidth, bool kClamps>
class TSimpleKernel : public TCustomKernel {
 public:
  bool ClampsResult() const override { return kClamps; }
  float SupportWidth() const override { return kWidth; }
};

// The curve ends at 0.5, within the reported reach of 1.
class TBoxKernel : public TSimpleKernel<1, false> {
 public:
  const TClass& ClassType() const override;
  float Evaluate(float x) const override;
};

class TLinearKernel : public TSimpleKernel<1, false> {
 public:
  const TClass& ClassType() const override;
  float Evaluate(float x) const override;
};

class TCosineKernel : public TSimpleKernel<1, false> {
 public:
  const TClass& ClassType() const override;
  float Evaluate(float x) const override;
};

class TSplineKernel : public TSimpleKernel<2, true> {
 public:
  const TClass& ClassType() const override;
  float Evaluate(float x) const override;
};

class TMitchellKernel : public TSimpleKernel<2, true> {
 public:
  const TClass& ClassType() const override;
  float Evaluate(float x) const override;
};

class TCubicKernel : public TSimpleKernel<2, true> {
 public:
  const TClass& ClassType() const override;
  float Evaluate(float x) const override;
  double Coeff() const { return coeff_; }
  void SetCoeff(double value);

 private:
  // Negative values give negative outer lobes, which sharpen; 0 removes the lobes.
  double coeff_ = -0.5;
};

class THermiteKernel : public TSimpleKernel<2, true> {
 public:
  const TClass& ClassType() const override;
  float Evaluate(float x) const override;
  double Bias() const { return bias_; }
  double Tension() const { return tension_; }
  void SetBias(double value);
  void SetTension(double value);

 private:
  // Any value is accepted for both parameters; the setters apply no range check.
  double bias_ = 0;
  double tension_ = 0;
};

// Not part of the windowed sinc family: it has its own width, which isn't capped at 16, and its
// curve has no cut-off in Evaluate.
class TSinshKernel : public TCustomKernel {
 public:
  const TClass& ClassType() const override;
  bool ClampsResult() const override { return true; }
  float Evaluate(float x) const override;
  float SupportWidth() const override { return static_cast<float>(width_); }
  double Width() const { return width_; }
  double Coeff() const { return coeff_; }
  // The width ignores 0 and below; the coefficient ignores 0 and the current value.
  void SetWidth(double value);
  void SetCoeff(double value);

 private:
  // Kept above 0 by SetWidth.
  double width_ = 3;
  // Divides in Evaluate through the sinh, so it must stay nonzero. Its sign has no effect, as sinh
  // is odd.
  double coeff_ = 0.5;
};

// Base of the kernels made of a sinc times a window. Subclasses implement WindowAt alone; the
// sinc, the width and the cut-off are handled here.
class TWindowedSincKernel : public TCustomKernel {
 public:
  bool ClampsResult() const override { return true; }
  float Evaluate(float x) const override;
  float SupportWidth() const override { return static_cast<float>(width_); }
  double Width() const { return width_; }
  // Capped at 16; 0 and below are ignored.
  void SetWidth(double value);
  // Evaluate passes the absolute distance, so an implementation receives no negative x from it.
  virtual long double WindowAt(long double x) const = 0;

 protected:
  long double Cosine(long double x) const;  // cos(pi * x / Width)
  double width_ = 3;
  // Has to equal 1 / width_. Subclasses can reach both fields, so change the width through
  // SetWidth, which keeps them in step.
  double reciprocal_ = 1.0 / 3;
};

class TLanczosKernel : public TWindowedSincKernel {
 public:
  const TClass& ClassType() const override;
  long double WindowAt(long double x) const override;
};

class TBlackmanKernel : public TWindowedSincKernel {
 public:
  const TClass& ClassType() const override;
  long double WindowAt(long double x) const override;
};

class THannKernel : public TWindowedSincKernel {
 public:
  const TClass& ClassType() const override;
  long double WindowAt(long double x) const override;
};

class THammingKernel : public TWindowedSincKernel {
 public:
  const TClass& ClassType() const override;
  long double WindowAt(long double x) const override;
};

class TGaussianKernel : public TWindowedSincKernel {
 public:
  const TClass& ClassType() const override;
  long double WindowAt(long double x) const override;
  double Sigma() const { return sigma_; }
  // Ignores 0 and the current value.
  void SetSigma(double value);

 private:
  // Stays above 0, because SetSigma ignores negative values as well; WindowAt divides by it.
  double sigma_ = 1.33;
};

class TAlbrechtKernel : public TWindowedSincKernel {
 public:
  TAlbrechtKernel();
  const TClass& ClassType() const override;
  long double WindowAt(long double x) const override;
  int Terms() const { return terms_; }
  // Clamped to 2..11.
  void SetTerms(int value);

 private:
  // Starts outside the valid 2..11 so that the SetTerms call in the constructor counts as a change
  // and sets coefficients_.
  int terms_ = 0;
  // Points into a static table and isn't owned, so a copied kernel can share the row.
  const double* coefficients_ = nullptr;
};

// The kernel classes in registration order.
const TClass* const* KernelClasses(int& count);

}  // namespace vt::VT_RASTER_NS
