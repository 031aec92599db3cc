#include "editor/view/fonts.h"

// The font files are included by the assembler, byte for byte (SPARVELUNE_FONT_REGULAR and
// SPARVELUNE_FONT_BOLD are their paths at build time); the labels are local to this object.
#if defined(_WIN32)
#define SPARVELUNE_FONT_SECTION_BEGIN ".section .rdata,\"dr\"\n"
#define SPARVELUNE_FONT_SECTION_END ".text\n"
#else
#define SPARVELUNE_FONT_SECTION_BEGIN ".pushsection .rodata\n"
#define SPARVELUNE_FONT_SECTION_END ".popsection\n"
#endif

__asm__(SPARVELUNE_FONT_SECTION_BEGIN
        ".balign 16\n"
        "sparvelune_font_regular_begin:\n"
        ".incbin \"" SPARVELUNE_FONT_REGULAR
        "\"\n"
        "sparvelune_font_regular_end:\n"
        ".balign 16\n"
        "sparvelune_font_bold_begin:\n"
        ".incbin \"" SPARVELUNE_FONT_BOLD
        "\"\n"
        "sparvelune_font_bold_end:\n" SPARVELUNE_FONT_SECTION_END);

extern "C" __attribute__((visibility("hidden")))
const unsigned char sparvelune_font_regular_begin[];
extern "C" __attribute__((visibility("hidden"))) const unsigned char sparvelune_font_regular_end[];
extern "C" __attribute__((visibility("hidden"))) const unsigned char sparvelune_font_bold_begin[];
extern "C" __attribute__((visibility("hidden"))) const unsigned char sparvelune_font_bold_end[];

namespace sparvelune::editor {

std::span<const unsigned char> RegularFont() {
  return {sparvelune_font_regular_begin, sparvelune_font_regular_end};
}
std::span<const unsigned char> BoldFont() {
  return {sparvelune_font_bold_begin, sparvelune_font_bold_end};
}

}  // namespace sparvelune::editor
