// The command line: one table of subcommands and options, from which both --help (through
// CLI11) and the manual page are made, so that the two always agree.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/sparvelune/render_command.h"

namespace sparvelune::tools {

// Runs the command line; returns the exit code. Every message goes to stderr and names the
// option at fault; a mistyped subcommand gets the nearest one suggested.
int RunCommandLine(int argc, char** argv);

// The manual page in roff, made from the option table.
std::string ManualPage();

// The name in candidates closest to word in edit distance, when it is close enough to be a
// likely typing mistake; "" otherwise.
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace sparvelune::tools
