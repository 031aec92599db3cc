// The meanings of the sixteen parameters, in parameter order.
#include "tools/sparvelune/parameter_meaning.h"

#include <array>

#include "sdk/parameters.h"

namespace sparvelune::tools {
namespace {

// Position is the only link between a row and its parameter: MeaningOf uses the parameter index as
// the subscript, so rows must be added, removed or moved together with the indices. An extra row
// does not compile, but a missing one does: it shifts the rows after the gap and leaves the last
// entry with null pointers, where readers expect "" for no text. The figures follow from the
// formulas quoted: at mix 0.5 the outputs are (grains + 0.5 x dry) / 1.5, so dry has half the
// grains' factor, 6 dB less; at feedback 0.4 the input enters the line at 1 / 1.4, about 71 %.
constexpr std::array<ParameterMeaning, kParameterCount> kMeanings = {{
    {"The sample format that crosses the effect's pins: int16, int32, float32 or float64. It "
     "belongs to the host: on the command line it is --pin-format (float32 by default), not "
     "--set. A change sizes the delay line again.",
     "", ""},
    {"On: the input goes to both outputs unchanged and no grain sounds. The delay line goes on "
     "taking the input (unless frozen), so the grains that follow when bypass goes off come "
     "from the recent input; sounding grains wait and go on where they were.",
     "", "on"},
    {"On: both outputs are silent. As under bypass, the delay line goes on taking the input "
     "(unless frozen), and sounding grains wait and go on where they were.",
     "", "on"},
    {"The level of each grain, drawn at random between the bounds, in dB. 0 dB plays a grain at "
     "the level of the delayed input; -12:0 (the default) mixes quieter and full grains; a "
     "narrow range gives an even texture. Many overlapping grains add up: with high gains, "
     "lower --gain, or use --limit or --normalize.",
     "", "-6:0"},
    {"Each grain's place in the stereo field, drawn between the bounds: -100 is hard left, 0 "
     "the centre, 100 hard right, with a linear pan law. -100:100 (the default) spreads the "
     "grains across the field; 0:0 keeps them in the middle; -100:-50 on the left.",
     "", "-50:50"},
    {"How far back in the input each grain takes its sound, drawn between the bounds, in ms. "
     "Short delays (20 to 100 ms) keep the grains close behind the input, a thickening; long "
     "ones (1 to 10 s) replay earlier passages as a cloud behind it.",
     "The grain duration's high bound stays at or below this range's low bound, so that a grain "
     "never reads past the present moment: raising the low bound makes room for longer grains, "
     "lowering it below the grain duration shortens the grains (the command warns). The LV2 and "
     "CLAP plug-ins let them grow back when it rises again; in the command's automation, set "
     "the duration again. The high bound sizes the delay line: a "
     "change of it while rendering clears the delay line and ends the sounding grains.",
     "300:1200"},
    {"Each grain's transposition, drawn between the bounds, in semitones, made by a phase "
     "vocoder that keeps the grain's length. 0:0 (the default) keeps the pitch; 7:7 plays "
     "every grain a fifth up; 12:12 an octave up, a shimmer; -12:12 scatters the grains over "
     "two octaves.",
     "", "-5:7"},
    {"The share of each grain held at full level, drawn between the bounds, in %; the rest "
     "fades in and out (see attack-release). 100 % gives hard-edged grains that click; 5 to "
     "30 % soft, bell-shaped grains; 50 % (the default) lies between.",
     "Works with attack-release, which divides the part of the grain that is not sustained.",
     "20:40"},
    {"Of the part of each grain that is not sustained, the share that fades in, drawn between "
     "the bounds, in %; the remainder fades out. 50 % (the default) is symmetric; 5 to 20 % "
     "gives a sharp attack and a long decay, like plucks; 80 to 95 % a slow swell cut short, "
     "like sound played backwards.",
     "Works with sustain: at 100 % sustain nothing is left to fade.", "10:30"},
    {"The length of each grain, drawn between the bounds, in ms. Short grains (5 to 30 ms) give "
     "buzzing, granular textures; long ones (100 to 500 ms) let recognisable pieces of the "
     "input through.",
     "The high bound stays at or below the input delay's low bound (a grain cannot read audio "
     "that has not arrived yet), so with delay=50:2000 grains last at most 50 ms: raise the "
     "delay's low bound for longer grains. When the delay's low bound is lowered, this range "
     "follows it down (the plug-ins bring it back when the delay allows again). With the "
     "delay's low bound under 5 ms the low bound can end above the high bound; grains then "
     "take what fits. The high bound sizes the grain buffers: a change of it while rendering "
     "ends the sounding grains.",
     "30:120"},
    {"How many grains can sound at once. A grain due while every voice is busy is skipped, so "
     "with few voices a high rate plays fewer grains than asked: about grains-per-second times "
     "the mean duration overlap.",
     "Caps grains-per-second and duration: raise it when dense, long grains thin out. A change "
     "while rendering ends the sounding grains.",
     "40"},
    {"How far each grain's random values (gain, pan, pitch, sustain, attack/release, duration "
     "and delay) lean towards the previous grain's, 0 to 1. 0 (the default): every grain "
     "independent, a scattered cloud; 0.9: successive grains alike, so the cloud drifts slowly; "
     "1: the values stop moving.",
     "", "0.8"},
    {"How much of the grains' sound is fed back into the delay line, 0 to 1, so that later "
     "grains are made of earlier grains: trails, echoes smeared into clouds, build-up. The "
     "delay line takes (input + feedback x grains) / (1 + feedback), so more feedback also "
     "lowers the fresh input in it. Near 1 with loud grains the sound grows until it "
     "saturates.",
     "Takes its material from the grains, so it sounds only once grains do; the default tail "
     "of a render grows with it.",
     "0.4"},
    {"How much of the dry input joins the grains, 0 to 1. Each output is (grains + mix x dry) / "
     "(1 + mix): mix 0 (the default) gives the grains alone; mix 1 the grains and the dry input "
     "each at half level (-6 dB); mix 0.5 the dry input 6 dB under the grains. It is not the "
     "usual wet/dry control: the grains never leave, and 1 is an even blend, not the dry "
     "signal alone (that is bypass).",
     "", "0.5"},
    {"On: the input stops entering the delay line, so the grains keep replaying what it holds, "
     "a sustained texture made from a moment of the input. Off: the input enters again.",
     "Feedback goes on mixing the grains into the line while it is frozen.", "on"},
    {"How many grains start per second on average, at random moments. 1 to 10 give separate, "
     "audible events; 50 to 200 a dense cloud; thousands a continuous smear.",
     "How many sound together is capped by max-grains.", "250"},
}};

}  // namespace

// The index is not checked: it must lie from 0 to kParameterCount - 1. A negative one turns into a
// huge subscript in the cast, and reading past the array is undefined behaviour, so a number that
// comes from text has to be resolved to a parameter first. The reference points into the constant
// table and its strings are literals, so callers may keep both for the life of the program without
// copying. Index 0, for example, gives the sample format's row, whose coupling and example are
// both "".
const ParameterMeaning& MeaningOf(int32_t index) { return kMeanings[static_cast<size_t>(index)]; }

}  // namespace sparvelune::tools
