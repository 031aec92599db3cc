// The two kinds of error the command reports: a usage error (the command line is wrong) and a
// failure (the command line is fine but a file or the effect let it down). They exit with
// different codes so that scripts can tell them apart.
#pragma once

#include <stdexcept>
#include <string>

namespace sparvelune::tools {

enum ExitCode : int {
  ExitOk = 0,
  ExitFailure = 1,  // a file could not be read or written, the effect refused to load, ...
  ExitUsage = 2,    // a bad option, parameter name or value
  ExitStrict = 3,   // --strict, and a render gave a warning
};

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace sparvelune::tools
