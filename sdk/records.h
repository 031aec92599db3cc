// The plain records that cross the host interface, with their byte layouts.
//
// The interface is defined for a 32-bit host: every pointer field is 4 bytes wide there, and
// the layouts below are the byte layouts the host reads and writes (little-endian). On 64-bit
// builds pointer fields are native width (8 bytes), which moves the fields that follow them;
// records without pointers are identical on every build. sdk/layout_checks.h pins the 32-bit
// layouts.
#pragma once

#include <cstdint>

// Format flags of a pin or a buffer.
enum FormatFlag : uint32_t {
  FormatQualifierA = 0x01,  // with a sample-type bit, marks an acceptable pin type
  SampleNative = 0x02,      // buffers so marked hold 64-bit floats
  SampleInt32 = 0x04,
  SampleInt16 = 0x08,
  SampleFloat32 = 0x20,
  SampleFloat64 = 0x40,
  FormatQualifierB = 0x100,  // alternative to FormatQualifierA
};

// One pin's samples for one frame (16 bytes on 32-bit hosts).
struct HostBuffer {
  void* data;            // the samples in the format of formatFlags; may be null
  uint32_t formatFlags;  // FormatFlag bits
  uint32_t hostWord;     // not read by the effect
  int32_t length;        // samples in the frame
};

// A pin format exchanged with the host (60 bytes). The effect reads only formatFlags and
// frameLength; it copies or passes on the other bytes unread.
struct StreamFormat {
  uint32_t hostWord0;
  uint32_t formatFlags;
  uint32_t hostWord2;
  int32_t frameLength;  // samples per frame
  uint8_t hostBytes[44];
};

// Filled by GetPinInfo. The effect writes pinWord, pinFlag and the two frame sizes and leaves
// the other bytes as the host put them.
struct PinInfo {
  uint32_t hostWord0;
  int32_t pinWord;  // always 2
  uint8_t pinFlag;  // always 0
  uint8_t hostBytes[3];
  int32_t frameSize;
  int32_t maxFrameSize;
};

// Parameter kinds, with the value each exchanges through GetParameter and SetParameter.
enum ParameterKind : int32_t {
  KindInteger = 4,   // one int32
  KindDouble = 7,    // one double
  KindSwitch = 9,    // one int32; nonzero means on
  KindPinType = 10,  // one StreamFormat
  KindRange = 14,    // two doubles, low then high
};

// Sent with RegisterParameter (300 bytes on 32-bit hosts). Valid only during the call.
struct ParameterDescriptor {
  char name[280];  // zero-terminated, rest zero
  uint8_t flag;    // 1
  uint8_t padding[3];
  int32_t kind;        // ParameterKind
  int32_t valueSize;   // bytes of the kind's value
  int32_t index;       // parameter index
  const void* detail;  // BoundsRecord, RangeStyleRecord, LabelListRecord, or null (pin type)
};

// Detail of a KindDouble or KindInteger parameter (32 bytes).
struct BoundsRecord {
  int32_t recordType;  // 1
  int32_t recordSize;  // 32
  uint8_t flag;        // 1
  uint8_t padding[3];
  int32_t word;  // 0
  double maximum;
  double minimum;
};

// Detail of every KindRange parameter (40 bytes).
struct RangeStyleRecord {
  int32_t recordType;  // 6
  int32_t recordSize;  // 40
  int32_t word;        // 0
  uint8_t flag;        // 0
  uint8_t padding[3];
  char text[16];  // empty
  uint8_t style;  // 2
  uint8_t padding2[3];
  int32_t steps;  // 50
};

// Detail of a KindSwitch parameter (572 bytes).
struct LabelListRecord {
  int32_t recordType;  // 4
  int32_t recordSize;  // 572
  char onLabel[280];   // "ON"
  char offLabel[280];  // "OFF"
  int32_t word;        // 0
};
