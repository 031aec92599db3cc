// sparvelune: renders audio files through the granular effect, hosting it as a host
// application would, and lists its parameters and presets.
#include "tools/sparvelune/command_line.h"
#include "tools/sparvelune/temp_file.h"

int main(int argc, char** argv) {
  sparvelune::tools::TempFile::InstallInterruptCleanup();
  return sparvelune::tools::RunCommandLine(argc, argv);
}
