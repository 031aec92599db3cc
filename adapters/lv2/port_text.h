// The texts of a control port that only the bundle generator needs: symbol, name and unit, all
// made from the parameter table, so that they follow the parameters.
#pragma once

#include <string>

#include "adapters/lv2/ports.h"

namespace sparvelune::lv2 {

// The parameter's short name with _ for -, and _low or _high for a range bound: "gain_low",
// "max_grains".
std::string PortSymbol(const ControlPort& port);
// The parameter's name without its bracketed unit, with " Low" or " High" for a range bound:
// "Gain Range Low", "Max Simultaneous Grain".
std::string PortName(const ControlPort& port);
// The LV2 unit of the parameter's unit ("units:db" for "dB"), or empty.
std::string PortUnit(const ControlPort& port);

}  // namespace sparvelune::lv2
