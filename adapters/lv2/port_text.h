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
// The LV2 unit of the port's value ("units:db" for dB), or empty for a count or a switch.
std::string PortUnit(const ControlPort& port);
// What the port does, for hosts to show: the parameter's description, which bound of a range
// the port carries, the couplings that hold it back, and how a reallocating value is applied.
std::string PortComment(const ControlPort& port);
// Whether the port's scale is logarithmic: the delay, the grain duration, the grain rate.
bool IsLogarithmic(const ControlPort& port);
// A range's port group: its symbol ("gain", "attack_release") and label ("Gain Range").
std::string GroupSymbol(const ControlPort& port);
std::string GroupLabel(const ControlPort& port);

}  // namespace sparvelune::lv2
