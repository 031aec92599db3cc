// The bundle as the LV2 tools see it: lv2_validate finds no error, lv2info lists the plug-in
// with its ports, names, ranges and presets as designed, and the shared object exports only
// the LV2 entry point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "presets/builtin_presets.h"
#include "sdk/parameters.h"

namespace {

// Runs a shell command; returns its standard output and error, and its exit status.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int result = pclose(pipe);
  if (status != nullptr) *status = result;
  return output;
}

const std::string kBundle = SPARVELUNE_LV2_BUNDLE;
const std::string kLv2Path = "LV2_PATH=" + kBundle.substr(0, kBundle.rfind('/')) + " ";

// lv2_validate may exit 0 after printing errors, so its output is read: every line that
// reports an error or a warning fails the test, and the closing count must say 0 errors.
TEST(Lv2Bundle, ValidatesWithoutErrorsOrWarnings) {
  int status = 0;
  const std::string output =
      Shell(std::string(SPARVELUNE_LV2_VALIDATE) + " " + kBundle + "/manifest.ttl " + kBundle +
                "/sparvelune.ttl " + kBundle + "/presets.ttl",
            &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(std::regex_search(output, std::regex(R"(Found 0 errors among \d+ files)"))) << output;
  const std::regex problem(R"((^|\n)[^\n]*(error|warning|Error|Warning)[^\n]*)");
  for (std::sregex_iterator it(output.begin(), output.end(), problem), end; it != end; ++it) {
    const std::string line = it->str();
    if (line.find("Found 0 errors") != std::string::npos) continue;
    ADD_FAILURE() << "lv2_validate: " << line;
  }
}

TEST(Lv2Bundle, SharedObjectExportsOnlyTheDescriptor) {
  const std::string output =
      Shell(std::string(SPARVELUNE_NM) + " -D --defined-only " + kBundle + "/sparvelune.so");
  std::smatch match;
  std::vector<std::string> names;
  const std::regex symbol(R"(\S+ [A-Za-z] (\S+))");
  for (std::sregex_iterator it(output.begin(), output.end(), symbol), end; it != end; ++it) {
    names.push_back((*it)[1]);
  }
  EXPECT_EQ(names, std::vector<std::string>{"lv2_descriptor"}) << output;
}

struct PortView {
  std::string name;
  double minimum = 0, maximum = 0, value = 0;
  bool toggled = false, integer = false;
};

// lv2info's port blocks, by symbol.
std::map<std::string, PortView> ParsePorts(const std::string& output) {
  std::map<std::string, PortView> ports;
  // A port's lines, with the blank line lv2info leaves after a list of scale points.
  const std::regex block(R"(Port \d+:\n((?:\t\t[^\n]*\n?|\n(?=\t\t))+))");
  for (std::sregex_iterator it(output.begin(), output.end(), block), end; it != end; ++it) {
    const std::string text = (*it)[1];
    std::smatch field;
    PortView port;
    std::string symbol;
    if (std::regex_search(text, field, std::regex(R"(Symbol:\s+(\S+))"))) symbol = field[1];
    if (std::regex_search(text, field, std::regex(R"(Name:\s+([^\n]+))"))) port.name = field[1];
    if (std::regex_search(text, field, std::regex(R"(Minimum:\s+(\S+))")))
      port.minimum = std::stod(field[1]);
    if (std::regex_search(text, field, std::regex(R"(Maximum:\s+(\S+))")))
      port.maximum = std::stod(field[1]);
    if (std::regex_search(text, field, std::regex(R"(Default:\s+(\S+))")))
      port.value = std::stod(field[1]);
    port.toggled = text.find("lv2core#toggled") != std::string::npos;
    port.integer = text.find("lv2core#integer") != std::string::npos;
    ports[symbol] = port;
  }
  return ports;
}

void ExpectPlugin(const std::string& output, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& audio);

// Both plug-ins, the mono one and the stereo one, with the same controls and presets.
TEST(Lv2Bundle, Lv2infoListsPortsRangesAndPresetsAsDesigned) {
  struct Plugin {
    const char* uri;
    const char* name;
    std::vector<std::pair<std::string, std::string>> audio;  // symbol, name
  };
  const Plugin plugins[] = {
      {"urn:sparvelune:lv2",
       "Sparvelune",
       {{"input", "Input"}, {"out_left", "Out Left"}, {"out_right", "Out Right"}}},
      {"urn:sparvelune:lv2:stereo",
       "Sparvelune Stereo",
       {{"input_left", "Input Left"},
        {"input_right", "Input Right"},
        {"out_left", "Out Left"},
        {"out_right", "Out Right"}}},
  };
  for (const Plugin& plugin : plugins) {
    SCOPED_TRACE(plugin.uri);
    int status = 0;
    const std::string output = Shell(kLv2Path + SPARVELUNE_LV2INFO + " " + plugin.uri, &status);
    ASSERT_EQ(status, 0) << output;
    ExpectPlugin(output, plugin.name, plugin.audio);
  }
}

void ExpectPlugin(const std::string& output, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& audio) {
  EXPECT_NE(output.find("Name:              " + name + "\n"), std::string::npos) << output;
  // Nothing is required: each feature has a fallback.
  EXPECT_EQ(output.find("Required Features"), std::string::npos) << output;
  for (const char* feature : {"buf-size#boundedBlockLength", "options#options", "urid#map",
                              "worker#schedule", "lv2core#hardRTCapable"}) {
    EXPECT_NE(output.find(feature), std::string::npos) << feature;
  }
  EXPECT_NE(output.find("worker#interface"), std::string::npos);
  for (const auto& preset : sparvelune::presets::BuiltinPresets()) {
    EXPECT_NE(output.find("\t         " + preset.Label() + "\n"), std::string::npos)
        << preset.Label();
  }

  // The designed ports: symbol, name, the parameter index whose limits and default apply,
  // and whether the port is the range's high bound.
  struct Expected {
    const char* symbol;
    const char* name;
    int index;
    bool high;
  };
  const Expected expected[] = {
      {"bypass", "Bypass", 1, false},
      {"mute", "Mute", 2, false},
      {"gain_low", "Gain Range Low", 3, false},
      {"gain_high", "Gain Range High", 3, true},
      {"pan_low", "Pan Range Low", 4, false},
      {"pan_high", "Pan Range High", 4, true},
      {"delay_low", "Input Delay Range Low", 5, false},
      {"delay_high", "Input Delay Range High", 5, true},
      {"pitch_low", "Pitch Transp Range Low", 6, false},
      {"pitch_high", "Pitch Transp Range High", 6, true},
      {"sustain_low", "Sustain Time Range Low", 7, false},
      {"sustain_high", "Sustain Time Range High", 7, true},
      {"attack_release_low", "Attack/Release Time Range Low", 8, false},
      {"attack_release_high", "Attack/Release Time Range High", 8, true},
      {"duration_low", "Grain Duration Low", 9, false},
      {"duration_high", "Grain Duration High", 9, true},
      {"max_grains", "Max Simultaneous Grain", 10, false},
      {"correlation", "Param Correlation Factor", 11, false},
      {"feedback", "Feedback", 12, false},
      {"mix", "Mix", 13, false},
      {"freeze", "Freeze DelayLine", 14, false},
      {"grains_per_second", "Grain per second", 15, false},
  };
  const auto ports = ParsePorts(output);
  // Then the seed, the two atom ports (the editor's, and the transport on control), the host's
  // bypass and the five tempo values.
  ASSERT_EQ(ports.size(), audio.size() + std::size(expected) + 9) << output;
  for (const char* symbol : {"control", "notify"}) EXPECT_EQ(ports.count(symbol), 1u) << symbol;
  for (const auto& [symbol, audioName] : audio) {
    ASSERT_EQ(ports.count(symbol), 1u) << symbol;
    EXPECT_EQ(ports.at(symbol).name, audioName);
  }
  // The seed: an integer, 0 (a fresh seed at each activation) by default.
  ASSERT_EQ(ports.count("seed"), 1u);
  EXPECT_EQ(ports.at("seed").name, "Seed");
  EXPECT_TRUE(ports.at("seed").integer);
  EXPECT_EQ(ports.at("seed").value, 0.0);
  EXPECT_EQ(ports.at("seed").maximum, 16777215.0);
  // The host's bypass, processing by default; the tempo values off and at 1/4 to 1/1 (500 to
  // 2000 ms at 120 BPM, the delay's defaults).
  ASSERT_EQ(ports.count("enabled"), 1u);
  EXPECT_TRUE(ports.at("enabled").toggled);
  EXPECT_EQ(ports.at("enabled").value, 1.0);
  for (const char* symbol : {"tempo_sync", "delay_note_low", "delay_note_high", "duration_note_low",
                             "duration_note_high", "control"}) {
    EXPECT_EQ(ports.count(symbol), 1u) << symbol;
  }
  EXPECT_TRUE(ports.at("tempo_sync").toggled);
  EXPECT_EQ(ports.at("delay_note_low").value, 13.0);
  EXPECT_EQ(ports.at("delay_note_high").value, 19.0);
  EXPECT_EQ(ports.at("delay_note_high").maximum, 26.0);
  EXPECT_NE(output.find("Designation: http://lv2plug.in/ns/lv2core#enabled"), std::string::npos);
  EXPECT_NE(output.find("port-props#notAutomatic"), std::string::npos);
  EXPECT_NE(output.find("19 = \"1/1\""), std::string::npos);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.symbol);
    ASSERT_EQ(ports.count(e.symbol), 1u);
    const PortView& port = ports.at(e.symbol);
    const auto& entry = sparvelune::kParameters[size_t(e.index)];
    const bool isSwitch = entry.kind == KindSwitch;
    EXPECT_EQ(port.name, e.name);
    // The delay ports start at 1 ms, for their logarithmic scale.
    EXPECT_DOUBLE_EQ(port.minimum, isSwitch ? 0.0 : e.index == 5 ? 1.0 : entry.lower);
    EXPECT_DOUBLE_EQ(port.maximum, isSwitch ? 1.0 : entry.upper);
    EXPECT_NEAR(port.value, e.high ? entry.defaultHigh : entry.defaultValue, 1e-6);
    EXPECT_EQ(port.toggled, isSwitch);
    EXPECT_EQ(port.integer, entry.kind == KindInteger);
  }
}

// The Turtle block of a port of the mono plug-in, from its symbol to the end of the block.
std::string PortBlock(const std::string& turtle, const std::string& symbol) {
  const size_t at = turtle.find("lv2:symbol \"" + symbol + "\"");
  if (at == std::string::npos) return {};
  return turtle.substr(at, turtle.find(']', at) - at);
}

// What hosts show beside a port, read from the Turtle (lv2info does not show all of it):
// a comment on every port, the units, logarithmic scales, the reallocating ports marked, the
// low/high pairs and the outputs in port groups; and the maker and licence of the plug-ins.
TEST(Lv2Bundle, PortsCarryCommentsUnitsScalesAndGroups) {
  const std::string turtle = Shell("cat " + kBundle + "/sparvelune.ttl");
  struct Expected {
    const char* symbol;
    const char* unit;  // or null
    bool logarithmic, reallocates, grouped;
    const char* commentPart;  // a phrase the comment must hold
  };
  const Expected expected[] = {
      {"bypass", nullptr, false, false, false, "input"},
      {"mute", nullptr, false, false, false, "outputs"},
      {"gain_low", "units:db", false, false, true, "low bound"},
      {"gain_high", "units:db", false, false, true, "high bound"},
      {"pan_low", "units:pc", false, false, true, "-100 left"},
      {"pan_high", "units:pc", false, false, true, "-100 left"},
      {"delay_low", "units:ms", true, true, true, "grain duration"},
      {"delay_high", "units:ms", true, true, true, "delay line"},
      {"pitch_low", "units:semitone12TET", false, false, true, "transposition"},
      {"pitch_high", "units:semitone12TET", false, false, true, "transposition"},
      {"sustain_low", "units:pc", false, false, true, "full gain"},
      {"sustain_high", "units:pc", false, false, true, "full gain"},
      {"attack_release_low", "units:pc", false, false, true, "fades in"},
      {"attack_release_high", "units:pc", false, false, true, "fades in"},
      {"duration_low", "units:ms", true, true, true, "input delay's low bound"},
      {"duration_high", "units:ms", true, true, true, "input delay's low bound"},
      {"max_grains", nullptr, false, true, false, "at once"},
      {"correlation", "units:coef", false, false, false, "previous grain"},
      {"feedback", "units:coef", false, false, false, "fed back"},
      {"mix", "units:coef", false, false, false, "dry input"},
      {"freeze", nullptr, false, false, false, "delay line"},
      {"grains_per_second", "units:hz", true, false, false, "rate"},
      {"seed", nullptr, false, false, false, "sparvelune render --seed"},
      {"input", nullptr, false, false, false, "grains"},
      {"out_left", nullptr, false, false, true, "left"},
      {"out_right", nullptr, false, false, true, "right"},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.symbol);
    const std::string block = PortBlock(turtle, e.symbol);
    ASSERT_FALSE(block.empty());
    EXPECT_NE(block.find("rdfs:comment"), std::string::npos) << block;
    EXPECT_NE(block.find(e.commentPart), std::string::npos) << block;
    if (e.unit != nullptr) {
      const size_t at = block.find(std::string("units:unit ") + e.unit);
      ASSERT_NE(at, std::string::npos) << block;
      const char next = block[at + std::strlen("units:unit ") + std::strlen(e.unit)];
      EXPECT_TRUE(next == ' ' || next == '\n') << block;
    } else {
      EXPECT_EQ(block.find("units:unit"), std::string::npos) << block;
    }
    EXPECT_EQ(block.find("pprops:logarithmic") != std::string::npos, e.logarithmic) << block;
    // The ports that settle say so; neither pprops:expensive nor pprops:causesArtifacts, with
    // which Ardour 7 refuses to automate a port.
    EXPECT_EQ(block.find("rested for 80 ms") != std::string::npos, e.reallocates) << block;
    EXPECT_EQ(block.find("pprops:expensive"), std::string::npos) << block;
    EXPECT_EQ(block.find("pprops:causesArtifacts"), std::string::npos) << block;
    EXPECT_EQ(block.find("pg:group <urn:sparvelune:lv2:group:") != std::string::npos, e.grouped)
        << block;
  }
  EXPECT_NE(PortBlock(turtle, "out_left").find("lv2:designation pg:left"), std::string::npos);
  EXPECT_NE(PortBlock(turtle, "out_right").find("lv2:designation pg:right"), std::string::npos);
  EXPECT_NE(PortBlock(turtle, "input_left").find("lv2:designation pg:left"), std::string::npos);
  EXPECT_NE(PortBlock(turtle, "input_right").find("lv2:designation pg:right"), std::string::npos);
  // Every group has a name for jalv (lv2:name) and for other hosts (rdfs:label).
  for (const char* group : {"in", "out", "gain", "delay", "duration", "attack_release",
                            "delay_note", "duration_note"}) {
    const size_t at =
        turtle.find(std::string("<urn:sparvelune:lv2:group:") + group + ">\n    a pg:");
    ASSERT_NE(at, std::string::npos) << group;
    const std::string definition = turtle.substr(at, turtle.find(" .\n", at) - at);
    EXPECT_NE(definition.find("lv2:name \""), std::string::npos) << definition;
    EXPECT_NE(definition.find("rdfs:label \""), std::string::npos) << definition;
  }
  size_t plugins = 0;
  for (size_t at = turtle.find("doap:maintainer"); at != std::string::npos;
       at = turtle.find("doap:maintainer", at + 1)) {
    ++plugins;
  }
  EXPECT_EQ(plugins, 2u);
  EXPECT_NE(turtle.find("doap:license <"), std::string::npos);
  EXPECT_NE(turtle.find("foaf:name \"Sparvelune maintainers\""), std::string::npos);
}

}  // namespace
