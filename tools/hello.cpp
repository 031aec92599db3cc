// Loads the effect module by path through the host library, creates an instance, starts it,
// processes a few frames and destroys it, printing what it did.
#include <cstdio>
#include <exception>

#include "host/host.h"
#include "host/pin_buffer.h"

using namespace sparvelune::host;

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : SPARVELUNE_MODULE_PATH;
  try {
    Module module = Module::Load(path);
    char name[13] = {};
    int32_t value = 0;
    module.defProps(name, &value, nullptr);
    std::printf("loaded %s: effect \"%s\"\n", path, name);

    Host host(module);
    VXEffect* effect = host.Load();
    std::printf("created an instance (%zu host calls during construction)\n", host.calls().size());
    effect->Start();
    Frame frame(SampleFormat::Float32, SampleFormat::Float32, host.config().frameSize);
    for (int32_t i = 0; i < frame.input.capacity(); ++i) frame.input.Set(i, (i % 64) / 64.0);
    const int frames = 8;
    for (int i = 0; i < frames; ++i) frame.Process(effect, host.config().frameSize);
    std::printf("processed %d frames of %d samples\n", frames, host.config().frameSize);
    host.Unload(effect);
    std::printf("destroyed the instance\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sparvelune-hello: %s\n", error.what());
    return 1;
  }
  return 0;
}
