// Text without its leading and trailing white space, as the setting formats read it.
#pragma once

#include <cctype>
#include <string_view>

namespace sparvelune::presets {

inline std::string_view Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

}  // namespace sparvelune::presets
