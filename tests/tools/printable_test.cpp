// What the command prints of its input: text and UTF-8 characters as they are, every other
// byte escaped, so that neither a binary file nor escape sequences reach the terminal.
#include "tools/sparvelune/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace sparvelune::tools {
namespace {

TEST(PrintableTest, EscapesWhatIsNotText) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"feedback = 0.5\n\tmix", "feedback = 0.5\n\tmix"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
      {"\x1B[31mred\x07", "\\x1B[31mred\\x07"},
      {std::string("a\0b\r\x7F", 5), "a\\x00b\\x0D\\x7F"},
      {"\xFF\xFE", "\\xFF\\xFE"},           // not UTF-8
      {"\xC3", "\\xC3"},                    // cut short
      {"\xC0\xAF", "\\xC0\\xAF"},           // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},                              // C1 control (CSI)
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace sparvelune::tools
