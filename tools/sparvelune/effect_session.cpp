// Driving one effect instance through the host interface.
#include "tools/sparvelune/effect_session.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/parameter_request.h"
#include "sdk/records.h"
#include "tools/sparvelune/effect_module.h"
#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

host::HostConfig MakeHostConfig(const SessionConfig& config) {
  host::HostConfig host;
  host.frameSize = config.frameLength;
  host.sampleRate = config.sampleRate;
  host.streamFrameLength = config.frameLength;
  // The effect asks the sample width to pick its full scale: 2 stands for 32-bit integers.
  host.sampleWidth = config.pinFormat == host::SampleFormat::Int32 ? 2 : 1;
  host.record = false;  // a long render would otherwise keep every callback
  return host;
}

}  // namespace

double FullScale(host::SampleFormat format) {
  switch (format) {
    case host::SampleFormat::Int16:
      return 32768.0;
    case host::SampleFormat::Int32:
      return 2147483648.0;
    case host::SampleFormat::Float32:
    case host::SampleFormat::Float64:
      return 1.0;
  }
  return 1.0;
}

EffectSession::EffectSession(const ParameterCatalog& catalog, const SessionConfig& config)
    : settings(config),
      scale(FullScale(config.pinFormat)),
      host(EffectModule(), MakeHostConfig(config)),
      instance(host),
      frame(config.pinFormat, config.pinFormat, config.frameLength) {
  if (instance.get() == nullptr) throw Failure("the effect did not create an instance");
  instance->RegisterParameters();
  SetPinType();
  for (const RequestedValue& request : config.values) ApplyOne(request);
  for (const ParameterInfo& info : catalog.parameters()) {
    if (info.kind == KindPinType) continue;
    storedValues.push_back({&info, ReadValue(instance.get(), info)});
  }
  instance->Start();
  if (config.seed) SeedEffect(instance.get(), *config.seed);
  if (config.pinFormat == host::SampleFormat::Int16) {
    SessionConfig exact = config;
    exact.pinFormat = host::SampleFormat::Float64;
    twin = std::make_unique<EffectSession>(catalog, exact);
    twinLeft.resize(static_cast<size_t>(config.frameLength));
    twinRight.resize(static_cast<size_t>(config.frameLength));
  }
}

EffectSession::~EffectSession() = default;

// The pin type is the host's: the effect hands it back through SetPinFormat, and sizes its
// delay line for the frame length the host reports.
void EffectSession::SetPinType() {
  StreamFormat format{};
  format.formatFlags = host::FormatFlags(settings.pinFormat) | FormatQualifierA;
  format.frameLength = settings.frameLength;
  std::memcpy(host.config().pinFormat.data(), &format, sizeof format);
  instance->SetParameter(0, &format, 0);
}

// As a host applies a request (host::RequestValue): a range held back is sent once more.
void EffectSession::ApplyOne(const RequestedValue& request) {
  host::RequestValue(*instance.get(), request.info->index, request.value);
}

ParameterValue EffectSession::Apply(const RequestedValue& request) {
  ApplyOne(request);
  if (twin) twin->Apply(request);
  const ParameterValue stored = ReadValue(instance.get(), *request.info);
  // The value can change others (the input delay limits the grain duration): read all back.
  for (RequestedValue& value : storedValues) value.value = ReadValue(instance.get(), *value.info);
  return stored;
}

const ParameterValue* EffectSession::StoredValue(int32_t index) const {
  for (const RequestedValue& value : storedValues) {
    if (value.info->index == index) return &value.value;
  }
  return nullptr;
}

void EffectSession::Process(const double* input, double* left, double* right, int64_t count) {
  for (int64_t done = 0; done < count;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(count - done, settings.frameLength));
    ProcessFrame(input + done, left + done, right + done, n);
    done += n;
  }
}

void EffectSession::ProcessFrame(const double* input, double* left, double* right, int32_t n) {
  frame.input.SetScaled(input, scale, n);
  frame.Process(instance.get(), n);
  const double inverse = 1.0 / scale;
  frame.left.GetScaled(left, inverse, n);
  frame.right.GetScaled(right, inverse, n);
  if (settings.pinFormat == host::SampleFormat::Int32) {
    for (int32_t i = 0; i < n; ++i) {
      for (double sample : {frame.left.Get(i), frame.right.Get(i)}) {
        if (sample >= 2147483647.0 || sample <= -2147483648.0) ++saturatedSamples;
      }
    }
  }
  if (twin) {
    twin->ProcessFrame(input, twinLeft.data(), twinRight.data(), n);
    CountWraps(twinLeft.data(), twinRight.data(), n);
  }
}

// A 16-bit pin keeps the low 16 bits of the sample truncated toward zero.
void EffectSession::CountWraps(const double* left, const double* right, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    for (double sample : {left[i], right[i]}) {
      const double truncated = std::trunc(sample * scale);
      if (truncated > 32767.0 || truncated < -32768.0) ++wrappedSamples;
    }
  }
}

}  // namespace sparvelune::tools
