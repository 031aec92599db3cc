// The one function through which an effect calls its host, and the commands it sends.
#pragma once

#include <cstdint>

class VXEffect;

// effect is always the calling effect itself; b holds an integer or the address of a record,
// depending on code. C calling convention.
using HostCallback = int32_t (*)(VXEffect* effect, int32_t code, int32_t a, intptr_t b);

// Command codes, named for what they ask. For each: a, b, and what the effect relies on.
enum HostCommand : int32_t {
  HostCode2 = 2,           // caller's a, b (SendHostCode2 of VXEffect); answer returned
  HostCode3 = 3,           // caller's a, b (SendHostCode3 of VXEffect); answer returned
  SetStreamFormat = 6,     // 0, the host's own StreamFormat of a pin-type set; ignored
  SetPinFormat = 7,        // direction 0 then 1, the same record; ignored
  GetStreamFormat = 8,     // 0, a zeroed StreamFormat; the host writes frameLength
  GetPinFormat = 9,        // 0, a 60-byte buffer; the host fills all 60 bytes
  GetHostProperty = 11,    // 0 frame size or 1 sampling rate, 1; the answer is the value
  GetSampleWidth = 17,     // 1, 0; 2 means 32-bit integer samples, anything else 16-bit
  RegisterParameter = 27,  // 1 (0 for the pin type), a ParameterDescriptor; host copies it
  ParameterChanged = 29,   // parameter index 0..15, 0; ignored
  HostCode129 = 129,       // 0, 0; answer returned
  HostCode130 = 130,       // 0, 0; answer returned
};

// Properties asked with GetHostProperty.
enum HostProperty : int32_t {
  HostPropertyFrameSize = 0,
  HostPropertySampleRate = 1,
};
