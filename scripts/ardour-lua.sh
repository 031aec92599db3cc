# Sourced by the Ardour steps (scripts/test.d/57-ardour-vst3.sh, 58-ardour-lv2.sh): runs the
# scripts of tests/ardour in Debian's Ardour 7, headless through ardour7-lua with the Dummy
# backend, for the plug-in format in SPARVELUNE_FORMAT (VST3 or LV2), with a scratch HOME made
# by ardour_home. The caller installs the plug-in into that HOME first.

# A scratch HOME (Ardour's settings, the plug-in folders) and a session folder, inside $1.
ardour_home() {
  export HOME="$1/home" SPARVELUNE_SESSION="$1/session"
  export SPARVELUNE_SCRIPTS=$PWD/tests/ardour
  mkdir -p "$HOME"
}

# Runs one script (create or reopen) in a process of its own, bounded in time. A crash (no
# final line: Ardour 7.3 aborts now and then on its own, with no plug-in involved) is retried
# once from the start; a failed check is not. Ardour prints "Ignored automation data" at a
# session load for each parameter it will not automate (the session holds an automation list
# for every parameter): in reopen the count must be SPARVELUNE_IGNORED_AUTOMATION (0 unless
# set), the parameters the plug-in marks as not automatable on purpose.
ardour_run() {
  local script=$1 tag attempt output ignored expected=0
  [ "$script" = reopen ] && expected=${SPARVELUNE_IGNORED_AUTOMATION:-0}
  tag="ardour-$(tr '[:upper:]' '[:lower:]' <<<"$SPARVELUNE_FORMAT"): "
  for attempt in 1 2; do
    [ "$script" = create ] && rm -rf "$SPARVELUNE_SESSION"
    output=$(timeout 120 stdbuf -oL ardour7-lua "$SPARVELUNE_SCRIPTS/$script.lua" 2>&1 || true)
    grep "^$tag" <<<"$output" || true
    if grep -q "^${tag}failures" <<<"$output"; then
      ignored=$(grep -c "Ignored automation data" <<<"$output" || true)
      if [ "$ignored" -ne "$expected" ]; then
        echo "${tag}FAIL  Ardour ignored automation data of $ignored parameters in" \
             "$script.lua, not $expected" >&2
        return 1
      fi
      grep -q "^${tag}failures 0$" <<<"$output" && return 0
      echo "${tag}$script.lua failed a check" >&2
      return 1
    fi
    echo "${tag}ardour7-lua stopped in $script.lua (attempt $attempt):" >&2
    tail -5 <<<"$output" >&2
  done
  return 1
}
