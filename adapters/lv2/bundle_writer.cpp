// Writes the LV2 bundle's Turtle files (manifest.ttl, sparvelune.ttl, presets.ttl) from the
// port table and the built-in presets. Run at build time:
//   sparvelune-lv2-bundle OUTPUT_DIRECTORY BINARY_FILE_NAME [UI_BINARY_FILE_NAME]
// With a UI binary the editor (adapters/lv2/ui.cpp) is described too.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "adapters/lv2/feed_atoms.h"
#include "adapters/lv2/port_text.h"
#include "adapters/lv2/ports.h"
#include "host/note_values.h"
#include "host/plugin_values.h"
#include "presets/builtin_presets.h"
#include "sdk/effect_name.h"

namespace sparvelune::lv2 {
namespace {

// Heads each of the three files, because a Turtle prefix holds only within the document that
// declares it. A writer that uses a new prefix needs it declared here, or the file no longer
// parses; a prefix that a file leaves unused does no harm.
constexpr char kPrefixes[] =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// The project's licence (LICENSE: ISC) and maintainer, as hosts show them ("maker").
constexpr char kLicenseUri[] = "http://opensource.org/licenses/isc";
// Goes between quotes in PlugInTurtle without passing through Quoted, so it must hold no quote or
// backslash.
constexpr char kMaintainer[] = "Sparvelune maintainers";
// GroupUri appends a group's symbol to this, both where a group is defined and where a port refers
// to it, so the two URIs agree as long as the symbols do.
constexpr char kGroupUriPrefix[] = "urn:sparvelune:lv2:group:";

constexpr char kSeedComment[] =
    "Seed of the grains' random draws, read at activation: 0 draws a fresh seed each time, so "
    "instances differ; any other value gives the same grains as `sparvelune render --seed` "
    "with that value, for the same input and settings.";

std::string PlugInComment(const PortLayout& layout) {
  std::string text =
      "Granular-synthesis effect: grains of the delayed input with random gain, pan, pitch, "
      "duration and envelope, mixed with the dry signal.";
  // The mono plug-in, with its single input, keeps just the sentence above.
  if (layout.inputs == 2) text += " The two inputs are mixed to their mean first.";
  return text;
}

// Chooses how WriteControlPort prints a port's default and limits: integers for these two kinds,
// decimals for a range. The parameter's numeric value is its index into kParameters, so both must
// keep the same order.
bool IsWhole(const ControlPort& port) {
  const ParameterKind kind = kParameters[static_cast<size_t>(port.parameter)].kind;
  return kind == KindSwitch || kind == KindInteger;
}

// A Turtle number: an integer for switches and integer ports, else a decimal.
std::string Number(double value, bool whole) {
  // The cast cuts toward zero (2.9 would become 2), so whole suits only values that have no
  // fraction.
  if (whole) return std::to_string(static_cast<long long>(value));
  char text[64];
  // to_chars gives the shortest text that reads back as the same double and ignores the locale, so
  // the decimal sign is a point on any build machine. That text fits well within 64 characters; it
  // has no terminator, hence the end pointer below.
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string number(text, result.ptr);
  // Turtle reads bare digits as an integer. 20 leaves to_chars as "20" and is written 20.0, while
  // 0.5 and 1e-05 already read as non-integers.
  if (number.find_first_of(".e") == std::string::npos) number += ".0";
  return number;
}

// Adds the brackets and escapes nothing, so text must already be a valid URI reference. A bare
// file name, as ManifestTurtle passes for the binaries, becomes a relative reference that is
// resolved against the file it stands in.
std::string Uri(const std::string& text) { return "<" + text + ">"; }

// A Turtle string literal's content: quotes and backslashes escaped.
std::string Quoted(const std::string& text) {
  // The surrounding quotes are part of the result, so callers add none. A line break would pass
  // through as it is, and this short string form cannot span lines, so text must be a single line.
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A port group's URI: the groups are shared by both plug-ins.
std::string GroupUri(const std::string& symbol) { return Uri(kGroupUriPrefix + symbol); }

// Borrows its strings; PlugInTurtle passes literals. group and designation are set together or
// both null, because WriteAudioPort reads designation whenever group is set.
struct AudioPort {
  const char* direction;  // "InputPort" or "OutputPort"
  const char* symbol;
  const char* name;
  const char* comment;
  const char* group;        // the group's symbol, or null
  const char* designation;  // "left" or "right" within the group, or null
};

// Like the other port writers, this stops at the closing bracket and leaves the comma between
// ports to PlugInTurtle. symbol and name go out unescaped; the comment alone passes through
// Quoted.
void WriteAudioPort(std::ostream& out, uint32_t index, const AudioPort& port) {
  out << "    [\n        a lv2:AudioPort , lv2:" << port.direction << " ;\n"
      << "        lv2:index " << index << " ;\n        lv2:symbol \"" << port.symbol << "\" ;\n"
      << "        lv2:name \"" << port.name << "\" ;\n"
      << "        rdfs:comment " << Quoted(port.comment);
  // The property before this one has no semicolon yet: an optional property brings its own in
  // front, so the list stays valid when it is skipped. The designation gets the pg: prefix, so it
  // must be a term of the port-groups vocabulary.
  if (port.group != nullptr) {
    out << " ;\n        pg:group " << GroupUri(port.group)
        << " ;\n        lv2:designation pg:" << port.designation;
  }
  out << "\n    ]";
}

void WriteControlPort(std::ostream& out, uint32_t index, const ControlPort& port) {
  const ParameterKind kind = kParameters[static_cast<size_t>(port.parameter)].kind;
  // One flag serves default, minimum and maximum, so the three literals of a port have the same
  // form.
  const bool whole = IsWhole(port);
  out << "    [\n        a lv2:ControlPort , lv2:InputPort ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol \"" << PortSymbol(port) << "\" ;\n"
      << "        lv2:name \"" << PortName(port) << "\" ;\n"
      << "        rdfs:comment " << Quoted(PortComment(port)) << " ;\n"
      << "        lv2:default " << Number(PortDefault(port), whole) << " ;\n"
      << "        lv2:minimum " << Number(PortMinimum(port), whole) << " ;\n"
      << "        lv2:maximum " << Number(PortMaximum(port), whole);
  // A range port gets neither property, since it takes fractions; its literals above are decimals
  // to match.
  if (kind == KindSwitch) out << " ;\n        lv2:portProperty lv2:toggled";
  if (kind == KindInteger) out << " ;\n        lv2:portProperty lv2:integer";
  if (IsLogarithmic(port)) out << " ;\n        lv2:portProperty pprops:logarithmic";
  // Neither pprops:expensive nor pprops:causesArtifacts on the ports that settle: Ardour 7
  // refuses to automate a port with either, and the settle rule already makes automating them
  // safe. Their comments say how a change is applied.
  const std::string unit = PortUnit(port);
  // The unit is written as it stands, not as a string, so PortUnit has to return a Turtle term.
  if (!unit.empty()) out << " ;\n        units:unit " << unit;
  // The group named here must be one that GroupsTurtle defines, which it does from the same
  // GroupSymbol call on the port of the low bound.
  if (kind == KindRange) out << " ;\n        pg:group " << GroupUri(GroupSymbol(port));
  out << "\n    ]";
}

// Marked notAutomatic because the adapter reads the seed at activation and in the first run, so
// later automation would change nothing until the next activation.
void WriteSeedPort(std::ostream& out, uint32_t index) {
  out << "    [\n        a lv2:ControlPort , lv2:InputPort ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol \"seed\" ;\n"
      << "        lv2:name \"Seed\" ;\n"
      << "        rdfs:comment " << Quoted(kSeedComment) << " ;\n"
      << "        lv2:default 0 ;\n        lv2:minimum 0 ;\n"
      << "        lv2:maximum " << kLargestSeed << " ;\n"
      << "        lv2:portProperty lv2:integer , pprops:notAutomatic\n    ]";
}

constexpr char kEnabledComment[] =
    "The host's bypass: 1 processes, 0 passes the input to both outputs unchanged (as the "
    "bypass port does).";

// The lv2:enabled designation, not the symbol, is what lets a host tie its own bypass to this
// port. The default of 1 means that a host which leaves the port at its default gets the processed
// signal.
void WriteEnabledPort(std::ostream& out, uint32_t index) {
  out << "    [\n        a lv2:ControlPort , lv2:InputPort ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol \"enabled\" ;\n"
      << "        lv2:name \"Enabled\" ;\n"
      << "        rdfs:comment " << Quoted(kEnabledComment) << " ;\n"
      << "        lv2:designation lv2:enabled ;\n"
      << "        lv2:default 1 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1 ;\n"
      << "        lv2:portProperty lv2:toggled\n    ]";
}

// Holds just what host::kValues does not supply; WriteTempoPort takes the name, default and limits
// from there. The two are paired by position, so an entry moved in one table must move in the
// other.
struct TempoPort {
  const char* symbol;
  const char* comment;
};
// In the order of the tempo values in host/plugin_values.h.
constexpr TempoPort kTempoPorts[kTempoPortCount] = {
    {"tempo_sync",
     "Tempo sync: the input delay and the grain duration ranges follow the note values below at "
     "the host's tempo (120 BPM while the host gives none), in place of their ms ports."},
    {"delay_note_low", "The input delay range's low bound as a note value, while synced."},
    {"delay_note_high", "The input delay range's high bound as a note value, while synced."},
    {"duration_note_low", "The grain duration range's low bound as a note value, while synced."},
    {"duration_note_high", "The grain duration range's high bound as a note value, while synced."},
};

// which counts from 0 within the tempo ports. In kTempoPorts 0 is the sync switch, 1 and 2 are the
// delay notes, and 3 and 4 the duration notes; the matching entries of kValues start at
// kEffectValueCount.
void WriteTempoPort(std::ostream& out, uint32_t index, size_t which) {
  const host::ValueInfo& value = host::kValues[host::kEffectValueCount + which];
  out << "    [\n        a lv2:ControlPort , lv2:InputPort ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol \"" << kTempoPorts[which].symbol << "\" ;\n"
      << "        lv2:name " << Quoted(host::DisplayName(value)) << " ;\n"
      << "        rdfs:comment " << Quoted(kTempoPorts[which].comment) << " ;\n"
      << "        lv2:default " << Number(value.defaultValue, true) << " ;\n"
      << "        lv2:minimum " << Number(value.minimum, true) << " ;\n"
      << "        lv2:maximum " << Number(value.maximum, true);
  // A switch has no note values and no group, so its description is closed here and the function
  // leaves before the list below.
  if (value.scale == host::Scale::Switch) {
    out << " ;\n        lv2:portProperty lv2:toggled\n    ]";
    return;
  }
  // With the switch gone, which < 3 picks 1 and 2 for the delay group and leaves 3 and 4 to the
  // duration group.
  out << " ;\n        lv2:portProperty lv2:integer , lv2:enumeration ;\n"
      << "        pg:group " << GroupUri(which < 3 ? "delay_note" : "duration_note")
      << " ;\n        lv2:scalePoint";
  // A note's port value is its index in kNoteValues, so reordering that table changes which note a
  // stored value is labelled with. The first point follows a space and later ones a comma, which
  // leaves none trailing.
  for (size_t i = 0; i < host::kNoteValues.size(); ++i) {
    out << (i == 0 ? " " : " ,\n            ") << "[ rdfs:label \"" << host::kNoteValues[i].name
        << "\" ; rdf:value " << i << " ]";
  }
  out << "\n    ]";
}

// The atom ports: control carries the editor's messages and the host's transport (its tempo,
// for tempo sync), notify the editor's feed. Hosts without an editor or a transport may leave
// them unconnected (ecasound, which loads no plug-in with a port it cannot connect).
void WriteAtomPorts(std::ostream& out, const PortLayout& layout) {
  // Writes both ports with the comma between them, so the caller treats them as one item.
  // Supporting time:Position under the lv2:control designation is how a host knows to send its
  // transport here. An unconnected port reaches the feed functions as null, which they accept.
  out << "    [\n        a atom:AtomPort , lv2:InputPort ;\n"
      << "        atom:bufferType atom:Sequence ;\n        atom:supports time:Position ;\n"
      << "        lv2:designation lv2:control ;\n"
      << "        lv2:index " << layout.control() << " ;\n"
      << "        lv2:symbol \"control\" ;\n        lv2:name \"Editor Control\" ;\n"
      << "        rdfs:comment \"Messages of the editor (whether it is open), and the host's "
         "transport, whose tempo tempo sync follows.\" ;\n"
      << "        lv2:portProperty lv2:connectionOptional\n    ] ,\n"
      << "    [\n        a atom:AtomPort , lv2:OutputPort ;\n"
      << "        atom:bufferType atom:Sequence ;\n"
      << "        lv2:index " << layout.notify() << " ;\n"
      << "        lv2:symbol \"notify\" ;\n        lv2:name \"Editor Feed\" ;\n"
      << "        rdfs:comment \"The grains and the delay line's peaks, for the editor.\" ;\n"
      << "        rsz:minimumSize " << kNotifyBufferBytes << " ;\n"
      << "        lv2:portProperty lv2:connectionOptional\n    ]";
}

// The stereo pairs and one group per range, shared by both plug-ins.
std::string GroupsTurtle() {
  std::ostringstream out;
  // These two are stereo groups, the kind that gives the left and right designations of the audio
  // ports their meaning. The mono plug-in has no port in the input group, but the definition is
  // shared and written once.
  out << GroupUri("in") << "\n    a pg:StereoGroup , pg:InputGroup ;\n"
      << "    lv2:symbol \"in\" ;\n    lv2:name \"Input\" ;\n    rdfs:label \"Input\" .\n\n"
      << GroupUri("out") << "\n    a pg:StereoGroup , pg:OutputGroup ;\n"
      << "    lv2:symbol \"out\" ;\n    lv2:name \"Output\" ;\n    rdfs:label \"Output\" .\n\n";
  // jalv heads a group's controls with its lv2:name, other hosts with its rdfs:label.
  const auto group = [&out](const std::string& symbol, const std::string& label) {
    // Each definition is a statement of its own that ends with a full stop, so groups can follow
    // one another in any order.
    out << GroupUri(symbol) << "\n    a pg:Group ;\n"
        << "    lv2:symbol \"" << symbol << "\" ;\n"
        << "    lv2:name " << Quoted(label) << " ;\n"
        << "    rdfs:label " << Quoted(label) << " .\n\n";
  };
  // The low and high ports of a range share one group symbol; taking the low one defines the group
  // once instead of twice.
  for (const ControlPort& port : kControlPorts) {
    if (port.bound == Bound::Low) group(GroupSymbol(port), GroupLabel(port));
  }
  // WriteTempoPort spells these two symbols out again, so a rename must be made in both places.
  group("delay_note", "Input Delay Note");
  group("duration_note", "Grain Duration Note");
  return out.str();
}

// Builds one statement that runs from the URI to the full stop after the last port. With the
// editor, UiTurtle must be written as well, since ui:ui only points to it.
std::string PlugInTurtle(const Variant& variant, bool withUi) {
  std::ostringstream out;
  const PortLayout& layout = variant.layout;
  // The features are all listed as optional, in keeping with an instantiation that falls back when
  // a host passes none. Listing one as required would make hosts without it refuse the plug-in.
  out << Uri(variant.uri) << "\n"
      << "    a lv2:Plugin , lv2:DelayPlugin , doap:Project ;\n"
      << "    doap:name \"" << variant.name << "\" ;\n"
      << "    doap:license " << Uri(kLicenseUri) << " ;\n"
      << "    doap:maintainer [\n        a foaf:Person ;\n        foaf:name \"" << kMaintainer
      << "\"\n    ] ;\n"
      << "    rdfs:comment " << Quoted(PlugInComment(layout)) << " ;\n"
      << "    lv2:minorVersion " << SPARVELUNE_VERSION_MINOR << " ;\n"
      << "    lv2:microVersion " << SPARVELUNE_VERSION_MICRO << " ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , bufsz:boundedBlockLength , urid:map , "
         "opts:options , work:schedule ;\n"
      << "    opts:supportedOption bufsz:maxBlockLength ;\n"
      << "    lv2:extensionData work:interface ;\n";
  if (withUi) out << "    ui:ui " << Uri(kUiUri) << " ;\n";
  // The lone input of the mono plug-in belongs to no group, so it can name no main input group.
  // The outputs are a stereo pair in both plug-ins.
  if (layout.inputs == 2) out << "    pg:mainInput " << GroupUri("in") << " ;\n";
  out << "    pg:mainOutput " << GroupUri("out") << " ;\n    lv2:port\n";
  // The input indices are fixed at 0 and 1; the ports after them take theirs from the layout, the
  // numbering that the adapter is constructed with too.
  if (layout.inputs == 1) {
    WriteAudioPort(
        out, 0,
        {"InputPort", "input", "Input", "The signal the grains are taken from.", nullptr, nullptr});
  } else {
    WriteAudioPort(out, 0,
                   {"InputPort", "input_left", "Input Left",
                    "Left input; the effect takes the mean of the two inputs.", "in", "left"});
    out << " ,\n";
    WriteAudioPort(out, 1,
                   {"InputPort", "input_right", "Input Right",
                    "Right input; the effect takes the mean of the two inputs.", "in", "right"});
  }
  // From here on each port is preceded by its comma, so the last one has none after it and the
  // statement can end.
  out << " ,\n";
  WriteAudioPort(out, layout.left(),
                 {"OutputPort", "out_left", "Out Left",
                  "Left output: the grains panned left, and the dry mix.", "out", "left"});
  out << " ,\n";
  WriteAudioPort(out, layout.right(),
                 {"OutputPort", "out_right", "Out Right",
                  "Right output: the grains panned right, and the dry mix.", "out", "right"});
  // A port's index is firstControl() plus its place in kControlPorts, so inserting or moving an
  // entry renumbers the ports behind it.
  for (size_t i = 0; i < kControlPorts.size(); ++i) {
    out << " ,\n";
    WriteControlPort(out, layout.firstControl() + static_cast<uint32_t>(i), kControlPorts[i]);
  }
  out << " ,\n";
  WriteSeedPort(out, layout.seed());
  out << " ,\n";
  WriteAtomPorts(out, layout);
  // The order of the text need not follow the port numbers, as each port states its own lv2:index.
  out << " ,\n";
  WriteEnabledPort(out, layout.enabled());
  for (uint32_t i = 0; i < kTempoPortCount; ++i) {
    out << " ,\n";
    WriteTempoPort(out, layout.firstTempo() + i, i);
  }
  out << " .\n\n";
  return out.str();
}

// The editor: an X11 UI with the idle interface, which the feed reaches on the notify port.
std::string UiTurtle() {
  std::ostringstream out;
  // urid:map is required here, unlike in the plug-in: the messages on both atom ports are told
  // apart by mapped types, so an editor without the map could not read the feed.
  out << Uri(kUiUri) << "\n    a ui:X11UI ;\n"
      << "    lv2:requiredFeature urid:map ;\n"
      << "    lv2:optionalFeature ui:parent , ui:resize , ui:touch , opts:options ;\n"
      << "    opts:supportedOption ui:scaleFactor ;\n"
      << "    lv2:extensionData ui:idleInterface";
  // A notification names one plug-in and one port symbol, so each variant needs its own. The
  // protocol atom:eventTransfer hands the editor whole atoms instead of a float value.
  for (const Variant& variant : kVariants) {
    out << " ;\n    ui:portNotification [\n        ui:plugin " << Uri(variant.uri)
        << " ;\n        lv2:symbol \"notify\" ;\n        ui:protocol atom:eventTransfer\n    ]";
  }
  out << " .\n\n";
  return out.str();
}

// The groups come once, ahead of the plug-ins that share them. withUi must match the UI binary
// given to ManifestTurtle, or one file would refer to an editor that the other leaves out.
std::string PlugInsTurtle(bool withUi) {
  std::string text = kPrefixes + GroupsTurtle();
  for (const Variant& variant : kVariants) text += PlugInTurtle(variant, withUi);
  if (withUi) text += UiTurtle();
  return text;
}

// Every preset applies to both plug-ins, which share their controls.
std::string AppliesTo() {
  std::string text;
  // The brackets matter: + binds tighter than ?:, so without them the first URI would be dropped.
  // With two variants the result is the first URI, a comma, then the second.
  for (const Variant& variant : kVariants) text += (text.empty() ? "" : " , ") + Uri(variant.uri);
  return text;
}

// Only a high bound reads the high array. Any other port reads low, so a preset has to keep the
// value of a parameter with a single port there.
double PresetValue(const presets::Preset& preset, const ControlPort& port) {
  const auto i = static_cast<size_t>(port.parameter);
  return port.bound == Bound::High ? preset.high[i] : preset.low[i];
}

std::string PresetsTurtle() {
  std::ostringstream out;
  out << kPrefixes;
  for (const presets::Preset& preset : presets::BuiltinPresets()) {
    // ManifestTurtle builds the same URI from the key; the two must match for a host to find this
    // data from the manifest.
    out << Uri(kPresetUriPrefix + preset.key) << "\n"
        << "    a pset:Preset ;\n    lv2:appliesTo " << AppliesTo() << " ;\n"
        << "    rdfs:label " << Quoted(preset.Label()) << " ;\n"
        << "    rdfs:comment " << Quoted(preset.description) << " ;\n    lv2:port";
    // Covers the port table alone: the seed, enabled and tempo ports are not named, so a preset
    // gives no value for them.
    for (size_t i = 0; i < kControlPorts.size(); ++i) {
      const ControlPort& port = kControlPorts[i];
      // Presets use decimals for every port, even a switch: a value of 1 is written 1.0 here,
      // though the port's own default is an integer.
      out << (i == 0 ? "\n" : " ,\n") << "        [ lv2:symbol \"" << PortSymbol(port)
          << "\" ; pset:value " << Number(PresetValue(preset, port), false) << " ]";
    }
    out << " .\n\n";
  }
  return out.str();
}

// The manifest is what a host reads first to discover the bundle, so it holds just types, binaries
// and pointers to the files with the details. The file names in rdfs:seeAlso must stay those that
// main writes.
std::string ManifestTurtle(const std::string& binary, const std::string& uiBinary) {
  std::ostringstream out;
  out << kPrefixes;
  for (const Variant& variant : kVariants) {
    // Both plug-ins name the same binary; the host tells them apart by the URIs of the descriptors
    // that lv2_descriptor returns.
    out << Uri(variant.uri) << "\n    a lv2:Plugin ;\n"
        << "    lv2:binary " << Uri(binary) << " ;\n    rdfs:seeAlso <sparvelune.ttl> .\n\n";
  }
  // An empty name means no editor, and its statement is left out.
  if (!uiBinary.empty()) {
    out << Uri(kUiUri) << "\n    a ui:X11UI ;\n    ui:binary " << Uri(uiBinary)
        << " ;\n    rdfs:seeAlso <sparvelune.ttl> .\n\n";
  }
  for (const presets::Preset& preset : presets::BuiltinPresets()) {
    out << Uri(kPresetUriPrefix + preset.key) << "\n    a pset:Preset ;\n"
        << "    lv2:appliesTo " << AppliesTo() << " ;\n"
        << "    rdfs:seeAlso <presets.ttl> .\n\n";
  }
  return out.str();
}

bool Write(const std::string& path, const std::string& text) {
  // Binary mode keeps each line end a single newline on any platform. The stream does not create
  // the directory, which must exist.
  std::ofstream file(path, std::ios::binary);
  file << text;
  // Closing flushes the buffer, so it comes before the check: a full disk may show only then. One
  // check covers a failed open, write or close, since the stream keeps its error state.
  file.close();
  if (!file) std::cerr << "sparvelune-lv2-bundle: cannot write " << path << "\n";
  return static_cast<bool>(file);
}

}  // namespace
}  // namespace sparvelune::lv2

// Exits with 0 on success, 1 when a file could not be written or its text not built, and 2 for a
// wrong command line, so a build step can stop on failure.
int main(int argc, char** argv) {
  using namespace sparvelune::lv2;
  // argc counts the program name: 3 is a directory and a binary, 4 adds the UI binary.
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: sparvelune-lv2-bundle OUTPUT_DIRECTORY BINARY_FILE_NAME "
                 "[UI_BINARY_FILE_NAME]\n";
    return 2;
  }
  const std::string directory = argv[1];
  try {
    const std::string uiBinary = argc == 4 ? argv[3] : "";
    // && stops at the first failure, so later files are neither built nor written, while those
    // already written stay.
    const bool ok = Write(directory + "/manifest.ttl", ManifestTurtle(argv[2], uiBinary)) &&
                    Write(directory + "/sparvelune.ttl", PlugInsTurtle(!uiBinary.empty())) &&
                    Write(directory + "/presets.ttl", PresetsTurtle());
    return ok ? 0 : 1;
  } catch (const std::exception& error) {
    // Building the texts allocates and may throw; caught here, that ends in a message and an exit
    // code instead of a terminated process.
    std::cerr << "sparvelune-lv2-bundle: " << error.what() << "\n";
    return 1;
  }
}
