// Describing a file and its render record.
#include "tools/sparvelune/info_command.h"

#include <cstdio>

#include "tools/sparvelune/activity.h"
#include "tools/sparvelune/audio_file.h"
#include "tools/sparvelune/render_record.h"

namespace sparvelune::tools {

std::string FileInfo(const std::string& path) {
  const Activity describing("describing " + path);
  const FileSummary summary = SummariseFile(path);
  const SF_INFO& info = summary.info;
  std::string text = path + ": " + summary.typeName + ", " + summary.subtypeName + ", " +
                     std::to_string(info.channels) + " channel(s) at " +
                     std::to_string(info.samplerate) + " Hz";
  // Outside these bounds the first line ends after the rate. Below 2^40 the count has at most 13
  // digits, so count and seconds together fit the 64 bytes.
  if (info.frames >= 0 && info.frames < (int64_t{1} << 40)) {
    char length[64];
    std::snprintf(length, sizeof length, ", %lld frames (%.3f s)",
                  static_cast<long long>(info.frames),
                  static_cast<double>(info.frames) / info.samplerate);
    text += length;
  }
  text += "\n";
  for (const auto& [name, value] : summary.strings) text += name + ": " + value + "\n";
  // An ordinary comment is printed as it stands and never reaches the parser. The message after it
  // depends on whether the format can hold text at all.
  if (!IsRenderRecord(summary.comment)) {
    if (!summary.comment.empty()) text += "comment: " + summary.comment + "\n";
    text += HasStrings(info.format) ? "no render record of this command in its metadata\n"
                                    : std::string("no render record: ") + kNoRecord + "\n";
    return text;
  }
  // Parsing checks the record; what is printed is the record as stored.
  const RenderRecord record = ParseRenderRecord(summary.comment, path);
  text += "rendered with:\n";
  // The first line of the comment is skipped, and the lines after it are the ones printed.
  size_t start = summary.comment.find('\n') + 1;
  while (start < summary.comment.size()) {
    const size_t end = summary.comment.find('\n', start);
    text += "  " + summary.comment.substr(start, end - start) + "\n";
    // The last line may lack a newline. Without this break, end + 1 would wrap to 0 and the loop
    // would start over.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // A record with the input "demo" gives a command without an input argument.
  text += "render it again: sparvelune render " +
          (record.input == "demo" ? std::string() : record.input + " ") + "--from " + path +
          " -o OUTPUT\n";
  return text;
}

}  // namespace sparvelune::tools
