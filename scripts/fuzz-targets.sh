# The fuzz targets of fuzz/ and how to run each, shared by scripts/test.d/60-fuzz.sh (a
# bounded run in the test command) and scripts/fuzz-campaign.sh (a long parallel campaign).
# Sourced, not run.

# Every target, in the order the test step runs them.
FUZZ_TARGETS=(host_calls long_grains real_fft preset_text audio_file render_text clap_state lv2_state)

# The folder of fuzz/corpus/ that seeds each target.
declare -A FUZZ_SEEDS=(
  [host_calls]=host_calls [long_grains]=host_calls [real_fft]=real_fft
  [preset_text]=preset_text [audio_file]=audio_file [render_text]=render_text
  [clap_state]=clap_state [lv2_state]=lv2_state)

# Seconds each target gets in the test step.
declare -A FUZZ_SECONDS=(
  [host_calls]=60 [long_grains]=30 [real_fft]=30 [preset_text]=20 [audio_file]=30
  [render_text]=20 [clap_state]=20 [lv2_state]=20)

# Share of a campaign's workers: the fast host-call target takes what the others leave.
declare -A FUZZ_WEIGHT=(
  [host_calls]=0 [long_grains]=1 [real_fft]=1 [preset_text]=1 [audio_file]=1 [render_text]=1
  [clap_state]=1 [lv2_state]=1)

# libFuzzer's per-input limits for target: the longest input, the time one input may take
# before it counts as a hang, and the memory a run may hold; for lv2_state also its dictionary.
# A long-grain input renders hundreds of half-second grains under the sanitizers and may take
# seconds on a busy machine, so that target reports an input as slow only past a minute, not
# at libFuzzer's usual ten seconds; its timeout stays the check for a real hang.
fuzz_options() {
  case "$1" in
    host_calls) echo "-max_len=4096 -timeout=5 -rss_limit_mb=2048" ;;
    long_grains) echo "-max_len=4096 -timeout=120 -report_slow_units=60 -rss_limit_mb=3072" ;;
    audio_file) echo "-max_len=16384 -timeout=30 -rss_limit_mb=2048" ;;
    lv2_state) echo "-max_len=4096 -timeout=30 -rss_limit_mb=2048 -dict=fuzz/lv2_state.dict" ;;
    *) echo "-max_len=4096 -timeout=30 -rss_limit_mb=2048" ;;
  esac
}
