// EffectSession: one effect instance driven as a host drives it. The host answers with the
// file's sampling rate, the chosen frame length and pin format; the session registers the
// parameters, sets the pin type and the requested values, reads back what the effect stored,
// starts the effect and then processes frame after frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/pin_buffer.h"
#include "tools/sparvelune/parameter_catalog.h"

namespace sparvelune::tools {

struct RequestedValue {
  const ParameterInfo* info = nullptr;
  ParameterValue value;
};

struct SessionConfig {
  int32_t sampleRate = 44100;
  int32_t frameLength = 512;
  host::SampleFormat pinFormat = host::SampleFormat::Float32;
  std::vector<RequestedValue> values;  // applied in this order
  std::optional<uint32_t> seed;        // unset: the effect seeds itself from the clock
};

class EffectSession {
 public:
  // Creates, configures and starts the instance. Throws Failure if the effect makes none.
  EffectSession(const ParameterCatalog& catalog, const SessionConfig& config);

  ~EffectSession();

  // Every parameter's value as the effect stored it, after the requests (by index).
  const std::vector<RequestedValue>& stored() const { return storedValues; }
  const ParameterValue* StoredValue(int32_t index) const;

  // Sets one value while processing, as the requests at construction are set; returns what
  // the effect stored.
  ParameterValue Apply(const RequestedValue& request);
  // Samples that wrapped around on 16-bit integer pins: the effect does not clip them, so a
  // sum above full scale comes out with the opposite sign. Counted against a twin instance
  // with 64-bit float pins, the same seed and the same values.
  int64_t wrapped() const { return wrappedSamples; }
  // Samples held at the limits of 32-bit integer pins, which saturate: clipped at the pins.
  int64_t saturated() const { return saturatedSamples; }

  // Processes count samples (any count; split into host frames) at full scale 1.0: input in,
  // left and right out.
  void Process(const double* input, double* left, double* right, int64_t count);

 private:
  void SetPinType();
  void ApplyOne(const RequestedValue& request);
  void ProcessFrame(const double* input, double* left, double* right, int32_t n);
  void CountWraps(const double* left, const double* right, int32_t n);

  SessionConfig settings;
  double scale;  // full scale of the pin format: samples cross the pins multiplied by it
  host::Host host;
  host::Instance instance;
  host::Frame frame;
  std::vector<RequestedValue> storedValues;
  std::unique_ptr<EffectSession> twin;  // 16-bit pins only
  std::vector<double> twinLeft, twinRight;
  int64_t wrappedSamples = 0;
  int64_t saturatedSamples = 0;
};

// The sample value of full scale on pins of format: 32768 for 16-bit, 2^31 for 32-bit
// integers, 1 for floats.
double FullScale(host::SampleFormat format);

}  // namespace sparvelune::tools
