// What each parameter means to a musician: what it does to the sound and how it is coupled
// with other values. `sparvelune params NAME` prints it with the rules of the values, which
// follow from the parameter table; the README's "Parameters" section says the same.
#pragma once

#include <cstdint>

namespace sparvelune::tools {

struct ParameterMeaning {
  const char* sound;     // what it does, with values that show it
  const char* coupling;  // how other values hold it back or it holds them; "" for none
  const char* example;   // a value that shows how it is set ("300:1200"); "" for none
};

// index must be a parameter index.
const ParameterMeaning& MeaningOf(int32_t index);

}  // namespace sparvelune::tools
