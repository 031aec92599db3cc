// The grain envelope and the hop count of a grain.
#include "engine/grain_envelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/grain_hops.h"

namespace sparvelune {
namespace {

std::vector<double> Envelope(int32_t length, double sustain, double attackRelease, double gain) {
  std::vector<double> ones(size_t(length) + 1, 1.0);  // one sample behind the grain
  ApplyGrainEnvelope(ones.data(), length, sustain, attackRelease, gain);
  EXPECT_EQ(ones.back(), 1.0) << "wrote behind the grain";
  ones.pop_back();
  return ones;
}

TEST(GrainEnvelope, AttackSustainReleaseOfAThousandSamples) {
  const double g = 0.8;
  const std::vector<double> e = Envelope(1000, 0.5, 0.5, g);  // A 250, S 750, R 250
  EXPECT_EQ(e[0], 0.0);
  EXPECT_DOUBLE_EQ(e[1], g / 250.0);
  EXPECT_DOUBLE_EQ(e[249], 249.0 / 250.0 * g);
  EXPECT_EQ(e[250], g);
  EXPECT_EQ(e[500], g);
  EXPECT_EQ(e[749], g);
  EXPECT_EQ(e[750], g);  // the release starts at the full gain
  EXPECT_DOUBLE_EQ(e[751], (1.0 - 1.0 / 250.0) * g);
  EXPECT_NEAR(e[999], g / 250.0, 1e-15);
}

TEST(GrainEnvelope, EdgeShapesNeedNoDivisionByZero) {
  struct Case {
    int32_t length;
    double sustain, attackRelease;
    std::vector<double> factors;  // at gain 1
  };
  const Case cases[] = {
      {4, 1.0, 0.5, {1, 1, 1, 1}},          // A 0, R 0: all sustain
      {4, 0.0, 0.0, {1, 0.75, 0.5, 0.25}},  // no attack, all release
      {4, 0.0, 1.0, {0, 0.25, 0.5, 0.75}},  // all attack
      {1, 0.5, 0.5, {0}},                   // A 1: the one sample is the attack's 0
      {2, 0.0, 0.5, {0, 1}},                // A 1, S 1, R 1
      {3, 0.5, 1.0, {0, 0.5, 1}},           // A 2, S 4 beyond the grain
      {0, 0.5, 0.5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " " << c.sustain << " " << c.attackRelease);
    const std::vector<double> e = Envelope(c.length, c.sustain, c.attackRelease, 1.0);
    ASSERT_EQ(e.size(), c.factors.size());
    for (size_t i = 0; i < e.size(); ++i) {
      EXPECT_TRUE(std::isfinite(e[i]));
      EXPECT_DOUBLE_EQ(e[i], c.factors[i]) << i;
    }
  }
}

// The renderer shapes a grain piece by piece as its hops come out, scaling each piece as it
// goes: every sample must get the bits of scaling the whole grain and shaping it at once, for
// pieces of any length that start and end inside any stretch, and nothing outside a piece is
// written.
TEST(GrainEnvelope, ScaledPiecesGiveTheBitsOfTheWholeGrain) {
  struct Case {
    int32_t length;
    double sustain;
    double attackRelease;
    double gain;
    int32_t piece;
  };
  const Case cases[] = {
      {1000, 0.5, 0.5, 0.8, 256}, {2205, 0.3, 0.7, 1.7, 256}, {883, 0.05, 0.95, 0.25, 7},
      {37, 0.5, 0.5, 1.0, 3},     {1, 0.5, 0.5, 1.0, 256},    {2, 0.0, 0.5, 2.0, 1},
      {515, 1.0, 0.5, 0.5, 256},  {700, 0.0, 0.0, 0.9, 5},    {700, 0.0, 1.0, 0.9, 33},
  };
  const double scale = 32768.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.length << ", pieces of " << c.piece
                                      << ", sustain " << c.sustain);
    std::vector<double> source(size_t(c.length));
    for (size_t i = 0; i < source.size(); ++i) source[i] = std::sin(0.37 * double(i)) * 1e-3;
    std::vector<double> whole(source.size());
    for (size_t i = 0; i < source.size(); ++i) whole[i] = source[i] * scale;
    ApplyGrainEnvelope(whole.data(), c.length, c.sustain, c.attackRelease, c.gain);
    const GrainEnvelope envelope(c.length, c.sustain, c.attackRelease, c.gain);
    std::vector<double> pieces(source.size() + 1, -1.0);  // one sample behind the grain
    for (int32_t from = 0; from < c.length; from += c.piece) {
      const int32_t to = std::min(c.length, from + c.piece);
      envelope.ApplyScaled(source.data() + from, scale, pieces.data(), from, to);
    }
    EXPECT_EQ(pieces.back(), -1.0) << "wrote behind the grain";
    for (size_t i = 0; i < whole.size(); ++i) {
      ASSERT_EQ(std::memcmp(&pieces[i], &whole[i], sizeof(double)), 0)
          << "sample " << i << ": " << pieces[i] << " against " << whole[i];
    }
  }
}

TEST(GrainEnvelope, HopCountCoversTheGrainPlusThreeHops) {
  struct Case {
    int32_t length, hops;
  };
  const Case cases[] = {{2205, 12}, {700, 6}, {256, 4}, {257, 5}, {1, 4}, {0, 3}, {22050, 90}};
  for (const Case& c : cases) EXPECT_EQ(GrainHopCount(c.length), c.hops) << c.length;
}

}  // namespace
}  // namespace sparvelune
