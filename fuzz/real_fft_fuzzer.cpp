// Fuzz target: RealFftInit with arbitrary orders, flags and hints, the size query, and the
// two transforms on arbitrary data, with and without a work buffer (at any alignment).
//
// Checked: every status is the one the arguments call for; a valid plan transforms with
// status 0; finite data of moderate size gives finite spectra that agree with a plain DFT
// (up to 256 points) and come back as the input, times the flag's factor, from the inverse.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/real_fft.h"
#include "fuzz/fuzz_input.h"
#include "tests/dsp/fft_reference.h"

namespace sparvelune::fuzz {
namespace {

// Transforms above this order take too long for a fuzzing run; the fft tests cover them.
constexpr int kMaxFuzzedOrder = 18;
constexpr int kMaxReferenceOrder = 8;
constexpr int kOrders[] = {-1, -15, INT32_MIN, INT32_MAX, 28, 29, 30, 31, 32, 64};
constexpr int kFlags[] = {1, 2, 4, 8, 0, 3, -1, 16, 5, 9};

Status ExpectedInitStatus(int order, int flag) {
  if (order < 0 || order > 30) return StatusBadOrder;
  if (flag != 1 && flag != 2 && flag != 4 && flag != 8) return StatusBadFlag;
  if (order >= 28) return StatusBadOrder;
  return StatusOk;
}

// Forward scaling of a flag, and the factor a forward then inverse round trip applies.
double ForwardScale(int flag, double n) {
  if (flag == 1) return 1.0 / n;
  if (flag == 4) return 1.0 / std::sqrt(n);
  return 1.0;
}
double RoundTripFactor(int flag, double n) { return flag == 8 ? n : 1.0; }

// The packed spectrum by the definition: Re X0, Re X1, Im X1, ..., Re X(N/2).
std::vector<double> PlainSpectrum(const std::vector<double>& x, double scale) {
  const std::vector<long double> exact = testing::DirectDft(x);
  std::vector<double> packed(exact.size());
  for (size_t i = 0; i < exact.size(); ++i) packed[i] = static_cast<double>(exact[i] * scale);
  return packed;
}

// The largest magnitude, or NaN if any value is NaN (fmax would pass over it).
double MaxAbs(const std::vector<double>& x) {
  double largest = 0.0;
  for (double v : x) {
    if (std::isnan(v)) return v;
    largest = std::fmax(largest, std::fabs(v));
  }
  return largest;
}

// A work buffer of exactly the reported size, starting offset bytes into its allocation.
struct WorkBuffer {
  std::unique_ptr<uint8_t[]> block;
  uint8_t* start = nullptr;
};

WorkBuffer MakeWork(FuzzInput& in, int size) {
  WorkBuffer work;
  if (size <= 0 || in.Byte() % 3 == 0) return work;  // null: the transform allocates
  const size_t offset = in.Byte() % 64;
  work.block.reset(new uint8_t[offset + static_cast<size_t>(size)]);
  work.start = work.block.get() + offset;
  return work;
}

std::vector<double> MakeData(FuzzInput& in, size_t n) {
  std::vector<double> x(n, 0.0);
  switch (in.Byte() % 4) {
    case 0:  // raw doubles from the input: any value at all
      in.Copy(x.data(), n * sizeof(double));
      break;
    case 1: {  // an impulse or a constant
      const size_t at = in.U32() % n;
      const double value = static_cast<int16_t>(in.U16());
      if (in.Bool()) {
        x[at] = value;
      } else {
        for (double& v : x) v = value;
      }
      break;
    }
    default: {  // bytes as small signed values, repeated
      std::vector<int8_t> pattern(1 + in.Byte());
      in.Copy(pattern.data(), pattern.size());
      for (size_t i = 0; i < n; ++i) x[i] = pattern[i % pattern.size()];
      break;
    }
  }
  return x;
}

void Transform(FuzzInput& in, RealFftSpec* plan, int order, int flag, int workSize) {
  const size_t n = size_t{1} << order;
  std::vector<double> x = MakeData(in, n);
  const double largest = MaxAbs(x);
  const bool moderate = largest <= 1e100;  // finite, and far from overflowing
  const std::vector<double> original = x;
  WorkBuffer work = MakeWork(in, workSize);

  Check(RealFftForwardInPlace(x.data(), plan, work.start) == StatusOk, "forward status 0");
  if (moderate) {
    Check(MaxAbs(x) <= largest * static_cast<double>(n) * 2.0 + 1.0 && std::isfinite(MaxAbs(x)),
          "finite data gives a finite spectrum");
    if (order <= kMaxReferenceOrder) {
      const std::vector<double> expected = PlainSpectrum(original, ForwardScale(flag, double(n)));
      const double tolerance = 1e-9 * (largest + 1.0) * static_cast<double>(n);
      for (size_t i = 0; i < n; ++i) {
        Check(std::fabs(x[i] - expected[i]) <= tolerance, "forward agrees with a plain DFT");
      }
    }
  }
  if (in.Bool()) {
    work = MakeWork(in, workSize);
  }
  Check(RealFftInverseInPlace(x.data(), plan, work.start) == StatusOk, "inverse status 0");
  if (moderate) {
    const double factor = RoundTripFactor(flag, static_cast<double>(n));
    const double tolerance = 1e-9 * (largest + 1.0) * factor * (order + 1);
    for (size_t i = 0; i < n; ++i) {
      Check(std::fabs(x[i] - factor * original[i]) <= tolerance, "inverse undoes forward");
    }
  }
}

}  // namespace
}  // namespace sparvelune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sparvelune;
  using namespace sparvelune::fuzz;
  FuzzInput in(data, size);
  while (!in.empty()) {
    const uint8_t tag = in.Byte();
    const int order = tag < 200 ? tag % (kMaxFuzzedOrder + 1) : in.Pick(kOrders);
    const int flag = in.Byte() < 200 ? 1 << (in.Byte() % 4) : in.Pick(kFlags);
    const int hint = in.Int32();
    if (in.Byte() % 16 == 0) {
      Check(RealFftInit(nullptr, order, flag, hint) == StatusNullPointer, "null out gives -8");
      continue;
    }
    RealFftSpec* plan = nullptr;
    const Status status = RealFftInit(&plan, order, flag, hint);
    Check(status == ExpectedInitStatus(order, flag), "RealFftInit status");
    if (status != StatusOk) {
      Check(plan == nullptr, "a failed RealFftInit leaves the output alone");
      continue;
    }
    int workSize = -1;
    Check(RealFftWorkSize(plan, &workSize) == StatusOk, "work size status 0");
    Check(workSize >= 0 && (order > 12 || workSize == 0), "work size 0 up to order 12");
    Check(RealFftWorkSize(plan, nullptr) == StatusNullPointer, "null size gives -8");
    Check(RealFftForwardInPlace(nullptr, plan, nullptr) == StatusNullPointer, "null data gives -8");
    Check(RealFftInverseInPlace(nullptr, plan, nullptr) == StatusNullPointer, "null data gives -8");
    const int transforms = in.Byte() % 3;
    for (int t = 0; t < transforms; ++t) Transform(in, plan, order, flag, workSize);
    Check(RealFftFree(plan) == StatusOk, "free status 0");
  }
  Check(RealFftFree(nullptr) == StatusNullPointer, "free of null gives -8");
  int workSize = 0;
  Check(RealFftWorkSize(nullptr, &workSize) == StatusNullPointer, "size of null gives -8");
  return 0;
}
