// Text the command prints that may hold bytes from its input (a line of a preset or
// automation file, a value given on the command line, the text fields of an audio file):
// bytes that would act on a terminal or are not text are shown escaped, so that a binary
// file given by mistake, or a file made to send escape sequences, prints as readable text.
#pragma once

#include <string>
#include <string_view>

namespace sparvelune::tools {

// text with every control byte but newline and tab, DEL, and every byte that is not part of
// a well-formed UTF-8 character (or that encodes a C1 control) written as \xNN.
std::string Printable(std::string_view text);

}  // namespace sparvelune::tools
