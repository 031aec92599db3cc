// Sample formats: the format a set of flags names, the output conversions for every double, and
// the conversions of 64-bit float pins in vectors of samples.
#include "effect/sample_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/vector_lanes.h"
#include "engine/float64_pin_kernel.h"

namespace sparvelune {
namespace {

TEST(SampleFormatFlags, TheFirstFormatInTestOrderWins) {
  struct Case {
    uint32_t flags;
    SampleType type;
  };
  const Case cases[] = {
      {SampleInt16, SampleType::Int16},
      {SampleInt32, SampleType::Int32},
      {SampleFloat32, SampleType::Float32},
      {SampleFloat64, SampleType::Float64},
      {SampleNative, SampleType::Float64},
      {SampleFloat64 | SampleNative, SampleType::Float64},
      {SampleInt16 | SampleFloat64, SampleType::Int16},
      {SampleInt32 | SampleFloat32 | SampleNative, SampleType::Int32},
      {SampleFloat32 | SampleFloat64, SampleType::Float32},
      {0xFF, SampleType::Int16},
      {SampleFloat32 | FormatQualifierA | FormatQualifierB, SampleType::Float32},
      {0x00, SampleType::None},
      {FormatQualifierA, SampleType::None},
      {FormatQualifierB, SampleType::None},
      {0x10 | 0x80 | 0x200, SampleType::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypeOfFlags(c.flags), c.type) << std::hex << c.flags;
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SampleFormatOutput, Int16TruncatesAndKeepsTheLow16BitsForEveryDouble) {
  struct Case {
    double value;
    int16_t sample;
  };
  const Case cases[] = {
      {40000.0, -25536},
      {-1.7, -1},
      {1.7, 1},
      {-0.9, 0},
      {32767.9, 32767},
      {32768.0, -32768},
      {-32769.0, 32767},
      {65536.0 * 3 + 5.5, 5},
      {-65536.0 * 3 - 5.5, -5},
      {2147483647.5, -1},   // 0x7FFFFFFF
      {2147483648.0, 0},    // 2^31, beyond the fast path
      {-2147483649.0, -1},  // -(2^31 + 1): low bits 0xFFFF
      {4294967296.0 + 40000.0, -25536},
      {9007199254740993.0, 0},   // 2^53 (rounded), low bits zero
      {9007199254740991.0, -1},  // 2^53 - 1: low bits 0xFFFF
      {1e300, 0},                // a multiple of a large power of two
      {-1e300, 0},
      {kInf, 0},
      {-kInf, 0},
      {kNaN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToInt16Sample(c.value), c.sample) << c.value;
  }
}

TEST(SampleFormatOutput, Int32TruncatesWithinRangeAndSaturatesOutside) {
  struct Case {
    double value;
    int32_t sample;
  };
  const Case cases[] = {
      {-1.7, -1},
      {123456.99, 123456},
      {2147483647.0, 2147483647},
      {2147483647.9, 2147483647},
      {2147483648.0, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {-2147483648.9, -2147483647 - 1},
      {-3e9, -2147483647 - 1},
      {1e300, 2147483647},
      {kInf, 2147483647},
      {-kInf, -2147483647 - 1},
      {kNaN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToInt32Sample(c.value), c.sample) << c.value;
  }
}

TEST(SampleFormatOutput, Float32RoundsToNearest) {
  const double maxFloat = std::numeric_limits<float>::max();
  EXPECT_EQ(ToFloat32Sample(1.0 + 0x1.8p-24), 1.0f + 0x1p-23f);  // rounds up, not truncated
  EXPECT_EQ(ToFloat32Sample(1.0 + 0x1.0p-25), 1.0f);
  EXPECT_EQ(ToFloat32Sample(-(1.0 + 0x1.8p-24)), -(1.0f + 0x1p-23f));
  EXPECT_EQ(ToFloat32Sample(maxFloat), std::numeric_limits<float>::max());
  EXPECT_EQ(ToFloat32Sample(0x1.fffffefffffffp+127), std::numeric_limits<float>::max());
  EXPECT_EQ(ToFloat32Sample(-0x1.fffffefffffffp+127), -std::numeric_limits<float>::max());
}

// No NaN or infinity leaves through a float output: what is not finite is written as 0, as
// the integer outputs already do, and a finite value beyond the largest float saturates there.
TEST(SampleFormatOutput, FloatOutputsWriteZeroForWhatIsNotFinite) {
  const double values[] = {kNaN, -kNaN, kInf, -kInf};
  for (const double value : values) {
    EXPECT_EQ(ToFloat32Sample(value), 0.0f) << value;
    EXPECT_EQ(ToFloat64Sample(value), 0.0) << value;
  }
  // Beyond the largest float after rounding: the largest float of its sign, never 0.
  const float maxFloat = std::numeric_limits<float>::max();
  for (const double value : {0x1.ffffffp+127, -1e300, 1e39, std::numeric_limits<double>::max()}) {
    EXPECT_EQ(ToFloat32Sample(value), value < 0.0 ? -maxFloat : maxFloat) << value;
    EXPECT_EQ(ToFloat64Sample(value), value) << value;
  }
  EXPECT_EQ(ToFloat64Sample(-std::numeric_limits<double>::max()),
            -std::numeric_limits<double>::max());
}

TEST(SampleFormatPins, APinWithoutDataOrKnownFormatHasNoSamples) {
  double storage[4] = {};
  HostBuffer known{storage, SampleFloat64, 0, 4};
  HostBuffer noData{nullptr, SampleFloat64, 0, 4};
  HostBuffer unknown{storage, FormatQualifierA, 0, 4};
  HostBuffer negative{storage, SampleInt16, 0, -8};
  EXPECT_TRUE(ViewPin(&known).HasSamples());
  EXPECT_FALSE(ViewPin(&noData).HasSamples());
  EXPECT_EQ(ViewPin(&noData).length, 4);
  EXPECT_FALSE(ViewPin(&unknown).HasSamples());
  EXPECT_EQ(ViewPin(&unknown).data, nullptr);
  EXPECT_EQ(ViewPin(&negative).length, 0);
  EXPECT_FALSE(ViewPin(nullptr).HasSamples());
}

// The sample loop converts 64-bit float pins in vectors of samples: every sample must come out
// as its own scalar conversion gives it, bit for bit, in the vector part and in the tail, from
// pins at any address.
TEST(Float64Pins, VectorsOfSamplesGiveEachSamplesConversion) {
  using vectors::Pair;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const double largest = std::numeric_limits<double>::max();
  const std::vector<double> values = {0.0,      -0.0,      1.0,
                                      -12345.5, nan,       -nan,
                                      infinity, -infinity, largest,
                                      -largest, 0x1p400,   -0x1p400,
                                      0x1p35,   -0x1p35,   0x1.0000000000001p35,
                                      -0x1p36,  5e-324,    -2.2250738585072014e-308,
                                      3.0e38,   1e300,     7.0};
  const double mixes[] = {0.0, 0.25, 1.0};
  const int32_t count = static_cast<int32_t>(values.size());  // odd: a tail after the pairs
  std::vector<char> pin(sizeof(double) * values.size() + 1);
  char* unaligned = pin.data() + 1;
  std::memcpy(unaligned, values.data(), sizeof(double) * values.size());
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };

  std::vector<double> line(values.size()), dry(values.size());
  const double limit = LineSampleLimit(32768.0);  // 2^35
  float64_pins::Read<Pair, Float64Input::LineSample>(unaligned, 0, count, line.data(), limit);
  float64_pins::Read<Pair, Float64Input::FiniteOrZero>(unaligned, 0, count, dry.data(), limit);
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_TRUE(same(line[i], ToLineSample(values[i], limit))) << values[i] << " gave " << line[i];
    EXPECT_TRUE(same(dry[i], FiniteOrZero(values[i]))) << values[i] << " gave " << dry[i];
  }
  // The sums mixed with the dry samples, written to an output pin at an odd address.
  std::vector<double> sums(values.rbegin(), values.rend());
  for (double mix : mixes) {
    float64_pins::WriteMix<Pair>(unaligned, 0, count, sums.data(), dry.data(), mix, mix + 1.0);
    for (size_t i = 0; i < values.size(); ++i) {
      const double divisor = mix + 1.0;
      const double mixed = sums[i] + mix * dry[i];
      const double expected = ToFloat64Sample(divisor == 1.0 ? mixed : mixed / divisor);
      double written;
      std::memcpy(&written, unaligned + sizeof(double) * i, sizeof written);
      EXPECT_TRUE(same(written, expected)) << "mix " << mix << ", sample " << i;
    }
  }
}

}  // namespace
}  // namespace sparvelune
