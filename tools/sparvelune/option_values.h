// Numbers given to options, checked with messages that name the option and the values it
// takes in plain words.
#pragma once

#include <cstdint>
#include <string>

namespace sparvelune::tools {

// A whole number from low to high: "--seed 4294967296: expected a whole number from 0 to
// 4294967295". what replaces "a whole number" where a name says more ("a channel number").
int64_t WholeOption(const std::string& option, const std::string& text, int64_t low, int64_t high,
                    const std::string& what = "a whole number");

// A finite number from low to high, with what it is: "--gain 200: expected a level in dB from
// -120 to 60".
double NumberOption(const std::string& option, const std::string& text, double low, double high,
                    const std::string& what);

}  // namespace sparvelune::tools
