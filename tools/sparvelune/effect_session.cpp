// Driving one effect instance through the host interface.
#include "tools/sparvelune/effect_session.h"

#include <algorithm>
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
  ApplyValues(config.values);
  for (const ParameterInfo& info : catalog.parameters()) {
    if (info.kind == KindPinType) continue;
    storedValues.push_back({&info, ReadValue(instance.get(), info)});
  }
  instance->Start();
  if (config.seed) SeedEffect(instance.get(), *config.seed);
}

// The pin type is the host's: the effect hands it back through SetPinFormat, and sizes its
// delay line for the frame length the host reports.
void EffectSession::SetPinType() {
  StreamFormat format{};
  format.formatFlags = host::FormatFlags(settings.pinFormat) | FormatQualifierA;
  format.frameLength = settings.frameLength;
  std::memcpy(host.config().pinFormat.data(), &format, sizeof format);
  instance->SetParameter(0, &format, 0);
}

// In order, each as a host applies a request (host::RequestValue).
void EffectSession::ApplyValues(const std::vector<RequestedValue>& values) {
  for (const RequestedValue& request : values) {
    host::RequestValue(*instance.get(), request.info->index, request.value);
  }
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
  for (int32_t i = 0; i < n; ++i) frame.input.Set(i, input[i] * scale);
  frame.Process(instance.get(), n);
  const double inverse = 1.0 / scale;
  for (int32_t i = 0; i < n; ++i) {
    left[i] = frame.left.Get(i) * inverse;
    right[i] = frame.right.Get(i) * inverse;
  }
}

}  // namespace sparvelune::tools
