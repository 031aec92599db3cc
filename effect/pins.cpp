// The effect's pins and the pin-type parameter (index 0).
#include <cstring>

#include "effect/plug_in.h"

namespace sparvelune {

namespace {

constexpr uint32_t kSampleTypeBits[] = {SampleFloat64, SampleFloat32, SampleInt32, SampleInt16};

// A pin type names the native format, or a sample type together with one of the qualifiers.
bool IsAcceptedPinType(uint32_t flags) noexcept {
  if ((flags & SampleNative) != 0) return true;
  for (const uint32_t qualifier : {uint32_t{FormatQualifierA}, uint32_t{FormatQualifierB}}) {
    for (const uint32_t type : kSampleTypeBits) {
      if ((flags & (qualifier | type)) == (qualifier | type)) return true;
    }
  }
  return false;
}

// Copies a name with its terminating zero.
void WriteName(const char* name, char* buffer) noexcept {
  std::memcpy(buffer, name, std::strlen(name) + 1);
}

}  // namespace

// Every path reports success, also when nothing is written.
bool PlugIn::GetPinName(int32_t index, int32_t direction, char* buffer) {
  if (buffer == nullptr) return true;
  if (direction == 0) {
    WriteName("Input", buffer);
  } else if (direction == 1 && index == 0) {
    WriteName("Out Left", buffer);
  } else if (direction == 1 && index == 1) {
    WriteName("Out Right", buffer);
  }
  return true;
}

// The index is not looked at; the answer tells the direction apart (1 output, 0 input).
int32_t PlugIn::GetPinInfo(int32_t, int32_t direction, PinInfo* info) {
  if (direction != 0 && direction != 1) return -1;
  if (info != nullptr) {
    info->pinWord = 2;
    info->pinFlag = 0;
    info->frameSize = frameSize;
    info->maxFrameSize = frameSize;
  }
  return direction == 1 ? 1 : 0;
}

// The host keeps the pin type; the effect passes an accepted record on and sizes its delay
// line for the frame length the host reports right after the change. Every accepted record
// runs the whole sequence, also when it repeats the format in force. A rejected record (or
// none at all) changes nothing and calls nothing.
void PlugIn::SetPinType(const StreamFormat* format) {
  if (format == nullptr || !IsAcceptedPinType(format->formatFlags)) return;
  const intptr_t record = reinterpret_cast<intptr_t>(format);
  hostCallback(this, SetPinFormat, 0, record);
  hostCallback(this, SetPinFormat, 1, record);
  hostCallback(this, SetStreamFormat, 0, record);
  engine.SetLargestFrame(AdoptFrameLength());  // the delay line's history is lost
  Notify(0);
}

// The host fills a 60-byte record, which is handed on whole.
int32_t PlugIn::GetPinType(void* value) {
  StreamFormat format{};
  hostCallback(this, GetPinFormat, 0, reinterpret_cast<intptr_t>(&format));
  if (value != nullptr) std::memcpy(value, &format, sizeof format);
  return 1;
}

}  // namespace sparvelune
