/*
 * Creates, checks, runs and frees plans for an in-place real FFT. RealFftInit puts the header and
 * its tables in one block, and both transform entry points go through Transform, which computes
 * orders 0 to 2 directly and hands larger ones to the kernels recorded in the plan. A transform
 * only reads the plan; samples and work buffer belong to the call.
 */
#include "dsp/real_fft.h"

#include <cmath>
#include <cstring>

#include "dsp/aligned_alloc.h"
#include "dsp/dsp_kernels.h"
#include "dsp/fft_tables.h"
#include "dsp/real_fft_plan.h"

namespace sparvelune {
namespace {

constexpr int kLargestOrder = 27;
constexpr int kLargestAcceptedOrder = 30;
constexpr uintptr_t kWorkAlignment = 64;

bool IsFlag(int flag) { return flag == 1 || flag == 2 || flag == 4 || flag == 8; }

// Reads plan.order, so the order must be stored first. For order 4, n is 16: flag 4 gives a scale
// of 0.25 in both directions, flags 1 and 2 give 0.0625 in one.
void SetScaling(RealFftSpec& plan, int flag) {
  const double n = std::ldexp(1.0, plan.order);
  plan.scaleForward = (flag == 1 || flag == 4) ? 1 : 0;
  plan.scaleInverse = (flag == 2 || flag == 4) ? 1 : 0;
  plan.scale = flag == 8 ? 0.0 : flag == 4 ? 1.0 / std::sqrt(n) : 1.0 / n;
}

Status CheckSpec(const RealFftSpec* plan) {
  if (plan == nullptr) return StatusNullPointer;
  if (plan->tag != kRealFftTag) return StatusWrongContext;
  return StatusOk;
}

// Orders 0 to 2: the whole spectrum by hand, in the packed layout.
void SmallForward(double* x, int order, double s) {
  if (order == 0) {
    x[0] *= s;
  } else if (order == 1) {
    const double a = x[0], b = x[1];
    x[0] = (a + b) * s;
    x[1] = (a - b) * s;
  } else {
    const double x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
    x[0] = (x0 + x1 + x2 + x3) * s;
    x[1] = (x0 - x2) * s;
    // The root for N = 4 is -i, so X1 = x0 - i x1 - x2 + i x3, with imaginary part x3 - x1.
    x[2] = (x3 - x1) * s;
    x[3] = (x0 - x1 + x2 - x3) * s;
  }
}

void SmallInverse(double* x, int order, double s) {
  if (order == 0) {
    x[0] *= s;
  } else if (order == 1) {
    const double a = x[0], b = x[1];
    x[0] = (a + b) * s;
    x[1] = (a - b) * s;
  } else {
    const double x0 = x[0], re1 = x[1], im1 = x[2], x2 = x[3];
    // X3 is the conjugate of X1, so the pair adds twice a real part to each sample. Unscaled, the
    // spectrum 10, -2, 2, -2 gives even 8 and odd 12, hence 4, 8, 12, 16: N times the input 1, 2,
    // 3, 4.
    const double even = x0 + x2, odd = x0 - x2;
    x[0] = (even + 2.0 * re1) * s;
    x[1] = (odd - 2.0 * im1) * s;
    x[2] = (even - 2.0 * re1) * s;
    x[3] = (odd + 2.0 * im1) * s;
  }
}

Status Transform(double* srcDst, const RealFftSpec* plan, uint8_t* work, bool inverse) {
  if (const Status status = CheckSpec(plan); status != StatusOk) return status;
  if (srcDst == nullptr) return StatusNullPointer;
  if (plan->order < 3) {
    const bool scaled = inverse ? plan->scaleInverse : plan->scaleForward;
    const double s = scaled ? plan->scale : 1.0;
    if (inverse) {
      SmallInverse(srcDst, plan->order, s);
    } else {
      SmallForward(srcDst, plan->order, s);
    }
    return StatusOk;
  }
  uint8_t* owned = nullptr;
  double* aligned = nullptr;
  if (plan->workSize > 0) {
    if (work == nullptr) {
      owned = static_cast<uint8_t*>(AlignedAlloc(plan->workSize));
      if (owned == nullptr) return StatusNoMemory;
      work = owned;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(work);
    // The outer remainder turns 64 into 0 for an address already on a boundary; one 16 bytes past
    // it moves by 48.
    const uintptr_t offset = (kWorkAlignment - address % kWorkAlignment) % kWorkAlignment;
    aligned = reinterpret_cast<double*>(work + offset);
  }
  const FftTransforms& transforms = *plan->transforms;
  (inverse ? transforms.inverse : transforms.forward)(*plan, srcDst, aligned);
  // Still null when the caller supplied work or none was needed, so a caller's buffer is not
  // released here.
  AlignedFree(owned);
  return StatusOk;
}

}  // namespace

// Every error returns before *out is written, so the caller's pointer then keeps its old value.
Status RealFftInit(RealFftSpec** out, int order, int flag, int hint) {
  if (out == nullptr) return StatusNullPointer;
  if (order < 0 || order > kLargestAcceptedOrder) return StatusBadOrder;
  if (!IsFlag(flag)) return StatusBadFlag;
  // Orders 28 to 30 are refused only after the flag check: order 29 gives StatusBadFlag with flag
  // 3, StatusBadOrder with flag 1.
  if (order > kLargestOrder) return StatusBadOrder;
  const FftBlockLayout layout = LayoutForOrder(order);
  auto* block = static_cast<uint8_t*>(AlignedAlloc(layout.size));
  if (block == nullptr) return StatusNoMemory;
  std::memset(block, 0, sizeof(RealFftSpec));
  auto* plan = reinterpret_cast<RealFftSpec*>(block);
  plan->hint = hint;
  plan->order = order;
  plan->owned = 0;
  plan->tag = kRealFftTag;
  SetScaling(*plan, flag);
  plan->transforms = ChosenDspKernels().fft;
  BuildTables(*plan, block, layout);
  plan->owned = 1;
  plan->block = block;
  *out = plan;
  return StatusOk;
}

Status RealFftWorkSize(const RealFftSpec* plan, int* size) {
  if (size == nullptr || plan == nullptr) return StatusNullPointer;
  if (plan->tag != kRealFftTag) return StatusWrongContext;
  *size = plan->workSize > 0 ? plan->workSize + static_cast<int>(kWorkAlignment) : 0;
  return StatusOk;
}

Status RealFftForwardInPlace(double* srcDst, const RealFftSpec* plan, uint8_t* work) {
  return Transform(srcDst, plan, work, false);
}

Status RealFftInverseInPlace(double* srcDst, const RealFftSpec* plan, uint8_t* work) {
  return Transform(srcDst, plan, work, true);
}

Status RealFftFree(RealFftSpec* plan) {
  if (const Status status = CheckSpec(plan); status != StatusOk) return status;
  // The tag lies inside the block, so it must be cleared before the block is released.
  plan->tag = 0;
  if (plan->owned == 1) AlignedFree(plan->block);
  return StatusOk;
}

}  // namespace sparvelune
