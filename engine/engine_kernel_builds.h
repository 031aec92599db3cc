// The engine layer's table of kernels for one vector type (two or four doubles), filled by the
// source file of each instruction set (engine/engine_kernels.cpp, engine/engine_kernels_avx2.cpp).
// Everything has internal linkage, so the builds never share a definition. Internal to engine/.
#pragma once

#include "engine/engine_kernels.h"
#include "engine/envelope_kernel.h"
#include "engine/float64_pin_kernel.h"
#include "engine/mix_kernel.h"

namespace sparvelune::engine_kernels {
namespace {

template <class V>
void ReadFloat64(Float64Input kind, const void* data, int32_t offset, int32_t count, double* to,
                 double lineLimit) {
  if (kind == Float64Input::LineSample) {
    float64_pins::Read<V, Float64Input::LineSample>(data, offset, count, to, lineLimit);
  } else {
    float64_pins::Read<V, Float64Input::FiniteOrZero>(data, offset, count, to, lineLimit);
  }
}

template <class V>
constexpr EngineKernels KernelsOf() {
  return {mix::Run<V>, envelope::ShapeScaled<V>, ReadFloat64<V>, float64_pins::WriteMix<V>};
}

}  // namespace
}  // namespace sparvelune::engine_kernels
