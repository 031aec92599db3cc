// Printing the parameters and the presets.
#include "tools/sparvelune/listing.h"

#include <algorithm>

#include "sdk/parameters.h"
#include "sdk/records.h"
#include "tools/sparvelune/parameter_meaning.h"
#include "tools/sparvelune/presets.h"

namespace sparvelune::tools {
namespace {

// Switches and the pin type get their words before hasLimits is looked at, so the empty cell is
// left to other kinds without limits.
std::string Limits(const ParameterInfo& info) {
  if (info.kind == KindSwitch) return "on|off";
  if (info.kind == KindPinType) return "int16|int32|float32|float64";
  if (!info.hasLimits) return "";
  return FormatNumber(info.minimum) + " .. " + FormatNumber(info.maximum);
}

// The catalog's stored default is not shown for the pin type.
std::string Default(const ParameterInfo& info) {
  return info.kind == KindPinType ? "host's" : FormatValue(info, info.defaultValue);
}

// The width test comes first because the sizes are unsigned: a text longer than width would wrap
// the difference to a huge count. Such a text is returned whole.
std::string Pad(const std::string& text, size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string JsonString(const std::string& text) {
  std::string quoted(1, '"');
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// Which member of value is read depends on the kind: a range uses low and high, a switch and a
// whole number use integer, and a plain number is held in low. The pin type becomes null.
std::string JsonValue(const ParameterInfo& info, const ParameterValue& value) {
  switch (info.kind) {
    case KindRange:
      return std::string(1, '[')
          .append(FormatNumber(value.low))
          .append(", ")
          .append(FormatNumber(value.high))
          .append("]");
    case KindSwitch:
      return value.integer != 0 ? "true" : "false";
    case KindInteger:
      return std::to_string(value.integer);
    case KindDouble:
      return FormatNumber(value.low);
    default:
      return "null";
  }
}

// The indent counts towards this width.
constexpr size_t kLineWidth = 96;

// text with its first letter in capitals and a full stop.
std::string Sentence(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for the negative values a
  // plain char may hold.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

// text broken into lines of at most width characters at spaces, each indented by indent.
std::string Wrap(const std::string& text, size_t indent, size_t width) {
  // Lines are filled greedily. A word too long for a line is not split but stands on a line of its
  // own, past the width. Lengths are counted in bytes.
  std::string wrapped, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The 1 is the space before the word. With indent 2 and width 96, a line of 90 characters
    // still takes a word of 3 (2 + 90 + 1 + 3 = 96), while a word of 4 starts the next line.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      wrapped += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  // The loop writes a line only when the next word does not fit, so the last one is still pending
  // here. Empty text gives no line at all.
  if (!line.empty()) wrapped += std::string(indent, ' ') + line + "\n";
  return wrapped;
}

const char* KindWords(int32_t kind) {
  switch (kind) {
    case KindRange:
      return "a range";
    case KindSwitch:
      return "a switch";
    case KindInteger:
      return "a whole number";
    case KindDouble:
      return "a number";
    default:
      return "the pin type";
  }
}

// What a parameter's values may be, in words, from its kind and limits.
std::string ValueRules(const ParameterInfo& info) {
  // The unit comes from the effect's own parameter table, looked up by index, and the limits from
  // the catalog entry. The limits text is built for all kinds but used only by the three numeric
  // ones.
  const std::string unit = Parameter(info.index).unit;
  const std::string limits = FormatNumber(info.minimum) + " to " + FormatNumber(info.maximum) +
                             (unit.empty() ? "" : " " + unit);
  std::string rules;
  switch (info.kind) {
    case KindRange:
      rules = "A range LOW:HIGH, each bound from " + limits +
              "; each grain draws its value between the two (LOW:LOW gives every grain the "
              "same). A bound outside the limits is held at the nearest limit, and a range "
              "given high-to-low is stored as one value; the command warns of both. A range "
              "moved wholly above its old high bound arrives too: the effect moves a low bound "
              "only up to the stored high bound, so the command asks twice.";
      break;
    case KindSwitch:
      rules = "on or off.";
      break;
    case KindInteger:
      rules = "A whole number from " + limits +
              "; one outside is held at the nearest limit, and the command warns.";
      break;
    case KindDouble:
      rules = "A number from " + limits +
              "; one outside is held at the nearest limit, and the command warns.";
      break;
    default:
      rules = "int16, int32, float32 or float64, given with --pin-format.";
      break;
  }
  // This is appended to the rules chosen above, hence the leading space in both texts. For a range
  // only the high bound is named. The pin type never gets the sentence, even if it is marked as
  // reallocating.
  if (info.reallocates && info.kind != KindPinType) {
    rules += info.kind == KindRange
                 ? " Its high bound makes the effect build buffers again: changed by "
                   "automation, it ends the sounding grains."
                 : " A change makes the effect build buffers again: changed by automation, it "
                   "ends the sounding grains.";
  }
  return rules;
}

}  // namespace

std::string ParameterExplanation(const ParameterInfo& info) {
  const ParameterMeaning& meaning = MeaningOf(info.index);
  std::string text = info.shortName + ": \"" + info.name + "\", parameter " +
                     std::to_string(info.index) + ", " + KindWords(info.kind) + "; default " +
                     Default(info) + "\n";
  // The lambda appends to text by reference, so the paragraphs appear in the order of the calls
  // below. Each begins with a blank line and has its body indented by two.
  const auto paragraph = [&](const char* heading, const std::string& body) {
    text += std::string("\n") + heading + "\n" + Wrap(body, 2, kLineWidth);
  };
  paragraph("What it does", meaning.sound);
  // An empty coupling or example leaves out its whole paragraph, heading included.
  if (*meaning.coupling != '\0') paragraph("Coupling", meaning.coupling);
  paragraph("Values", ValueRules(info));
  const std::string set = info.shortName + "=" + meaning.example;
  if (*meaning.example != '\0') {
    paragraph("Setting it", "--set " + set + "; 2.5 s into the render, --set " + set +
                                "@2.5; in a preset file, the line " + set + ".");
  }
  return text;
}

// All cells are collected before any line is built, because a column's width is known only once
// its longest cell, heading included, has been seen.
std::string ParametersTable(const ParameterCatalog& catalog) {
  const std::vector<std::string> heading = {"index", "name",   "short name",
                                            "kind",  "limits", "default"};
  std::vector<std::vector<std::string>> rows = {heading};
  for (const ParameterInfo& info : catalog.parameters()) {
    rows.push_back({std::to_string(info.index), info.name, info.shortName, KindName(info.kind),
                    Limits(info), Default(info)});
  }
  std::vector<size_t> widths(heading.size(), 0);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string table;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string line;
    for (size_t i = 0; i < rows[r].size(); ++i) {
      // Columns are two spaces apart. The last one is not padded, so lines do not end in blanks.
      line += i + 1 < rows[r].size() ? Pad(rows[r][i], widths[i] + 2) : rows[r][i];
    }
    table += line + "\n";
    // Under each parameter, its description, indented to the name.
    if (r > 0) {
      // Row 0 is the heading, so row r belongs to parameter r - 1. This holds only while the rows
      // are added in catalog order, one for each parameter.
      const ParameterInfo& info = catalog.parameters()[r - 1];
      // The indent is the width of the index column plus its gap: 7 while "index" is the longest
      // cell in it.
      table += Wrap(Sentence(Parameter(info.index).description), widths[0] + 2, kLineWidth);
    }
  }
  table +=
      "\nRanges are set as LOW:HIGH, switches as on|off. The high bound of the grain duration\n"
      "is also kept at or below the low bound of the input delay. Mix 0 is the grains alone;\n"
      "mix 1 adds the dry input, both at -6 dB. `sparvelune params NAME` tells one in full.\n";
  return table;
}

std::string ParametersJson(const ParameterCatalog& catalog) {
  std::string json = "[\n";
  for (size_t i = 0; i < catalog.parameters().size(); ++i) {
    const ParameterInfo& info = catalog.parameters()[i];
    json += "  {\"index\": " + std::to_string(info.index) + ", \"name\": " + JsonString(info.name) +
            ", \"short\": " + JsonString(info.shortName) +
            ", \"kind\": " + JsonString(KindName(info.kind));
    // The min and max keys are absent, not null, for a parameter without limits, so a reader has
    // to test for them.
    if (info.hasLimits) {
      json +=
          ", \"min\": " + FormatNumber(info.minimum) + ", \"max\": " + FormatNumber(info.maximum);
    }
    json += ", \"default\": " + JsonValue(info, info.defaultValue) +
            ", \"description\": " + JsonString(Parameter(info.index).description) + "}";
    // JSON allows no comma after the last element. An empty catalog still gives a valid empty
    // array.
    json += i + 1 < catalog.parameters().size() ? ",\n" : "\n";
  }
  return json + "]\n";
}

std::string PresetsListing() {
  std::string listing;
  for (const BuiltinPreset& preset : BuiltinPresets()) {
    // The name and description share one line starting with #, ahead of the preset's own text. The
    // added newline separates it from the next preset.
    listing +=
        "# " + std::string(preset.name) + ": " + preset.description + "\n" + preset.text + "\n";
  }
  return listing;
}

}  // namespace sparvelune::tools
