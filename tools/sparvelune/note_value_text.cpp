/*
 * Rewrites the text of a value or a LOW:HIGH range, converting each side on its own, so a note
 * value and plain milliseconds can be mixed in one range.
 */
#include "tools/sparvelune/note_value_text.h"

#include <charconv>

#include "host/note_values.h"
#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

std::string Milliseconds(const std::string& part, double beatsPerMinute) {
  // Text without a slash is not checked here, not even for being a number.
  if (part.find('/') == std::string::npos) return part;
  const int32_t note = host::FindNoteValue(part);
  if (note < 0) {
    throw UsageError("\"" + part +
                     "\" is no note value (1/64 to 4/1, with . for dotted or T "
                     "for triplet: 1/8, 1/8., 1/8T)");
  }
  char text[64];
  const double ms = host::NoteMilliseconds(static_cast<size_t>(note), beatsPerMinute);
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // whatever the locale.
  const auto end = std::to_chars(text, text + sizeof text, ms).ptr;
  return std::string(text, end);
}

}  // namespace

std::string WithNoteValues(const std::string& text, double beatsPerMinute) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return Milliseconds(text, beatsPerMinute);
  return Milliseconds(text.substr(0, colon), beatsPerMinute) + ":" +
         Milliseconds(text.substr(colon + 1), beatsPerMinute);
}

}  // namespace sparvelune::tools
