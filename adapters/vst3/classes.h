// The plug-in's two classes, as the factory lists them: "Sparvelune" with one input channel
// and "Sparvelune Stereo" with two (mixed to their mean), both with a stereo output. Each
// class is one component that is its own edit controller. The class ids never change: hosts
// store them in their sessions.
#pragma once

#include <cstdint>

#include "adapters/vst3/travesty.h"

namespace sparvelune::vst3 {

struct ClassInfo {
  v3_tuid id;
  const char* name;
  uint32_t inputChannels;  // 1 or 2
};

inline constexpr const char* kVendor = "Sparvelune";
// The class category of an audio effect, and the sub-categories hosts sort it under.
inline constexpr const char* kCategory = "Audio Module Class";
inline constexpr const char* kSubCategories = "Fx|Delay|Pitch Shift";
// The interface version the classes are written against.
inline constexpr const char* kInterfaceVersion = "VST 3.7.2";

inline constexpr ClassInfo kMonoClass = {V3_ID(0xA533033F, 0x65F642E9, 0xB687114D, 0xC727F66F),
                                         "Sparvelune", 1};
inline constexpr ClassInfo kStereoClass = {V3_ID(0x14FC8E01, 0x894F485F, 0x8AFA668B, 0x1A83E2BD),
                                           "Sparvelune Stereo", 2};
inline constexpr const ClassInfo* kClasses[] = {&kMonoClass, &kStereoClass};
inline constexpr int32_t kClassCount = 2;

// The class of an id, or null.
const ClassInfo* FindClass(const v3_tuid id);

}  // namespace sparvelune::vst3
