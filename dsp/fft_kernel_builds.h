// The builds of the transform kernels (orders 3 and above) that RealFftInit can choose from.
// work is the aligned work buffer (orders 13 and above), otherwise unused.
#pragma once

#include "dsp/kernel_choice.h"
#include "dsp/real_fft_plan.h"

// SSE2 is part of every x86-64 target and of 32-bit x86 builds made with it; the AVX2 build
// is compiled only where the build system enables it and is chosen by UseAvx2Kernels
// (dsp/kernel_choice.h).
#ifndef SPARVELUNE_FFT_SSE2
#if defined(__SSE2__) || defined(_M_X64)
#define SPARVELUNE_FFT_SSE2 1
#else
#define SPARVELUNE_FFT_SSE2 0
#endif
#endif

namespace sparvelune {

// Whether this build has the kernel and the processor can run it.
bool FftKernelAvailable(FftKernel kernel);

void ForwardTransformScalar(const RealFftSpec& plan, double* x, double* work);
void InverseTransformScalar(const RealFftSpec& plan, double* x, double* work);
#if SPARVELUNE_FFT_SSE2
void ForwardTransformSse2(const RealFftSpec& plan, double* x, double* work);
void InverseTransformSse2(const RealFftSpec& plan, double* x, double* work);
#endif
#if SPARVELUNE_KERNELS_AVX2
void ForwardTransformAvx2(const RealFftSpec& plan, double* x, double* work);
void InverseTransformAvx2(const RealFftSpec& plan, double* x, double* work);
#endif

}  // namespace sparvelune
