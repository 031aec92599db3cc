# The Debian package as a user installs it: a release build packed by CPack
# (sparvelune_VERSION_ARCH.deb), installed with apt-get from the file (its dependencies are
# Debian's, installed already), then used from the system paths only: the command renders the
# demo with a spectrogram, the licence and changelog are in /usr/share/doc/sparvelune, the
# manual page opens, lv2info finds the LV2 bundle under /usr/lib/lv2 and lv2apply runs it,
# qtractor's scanner loads the CLAP plug-in from /usr/lib/clap, the VST3 bundle (where the build
# has one) is in /usr/lib/vst3 with its entry points, and every program and plug-in finds all
# its libraries. Purging the package must leave no file or folder it brought behind. Needs root (apt-get); a package of ours installed
# before the step stops it.
set -euo pipefail
jobs=${SPARVELUNE_JOBS:-2}
say() { echo "80-package: $*"; }
fail() { echo "80-package: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "installs a package: run as root"
# One package step at a time on a machine (test runs of several clones): the others wait.
exec 9>/var/lock/sparvelune-package-step.lock
flock -w 900 9 || fail "another package step has held the machine for 15 minutes"
if dpkg-query -W -f='${Status}' sparvelune 2>/dev/null | grep -q 'install ok'; then
  fail "the package sparvelune is installed already; purge it first (apt-get purge sparvelune)"
fi

cmake --preset release >/dev/null
timeout 1200 cmake --build --preset release -j "$jobs"
rm -rf build/release/packages
timeout 300 cpack --preset deb >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
deb=build/release/packages/sparvelune_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made $(ls build/release/packages), not $deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb states version $(dpkg-deb -f "$deb" Version)"

# Every path the package holds, and which of them were there before it (shared folders).
mapfile -t paths < <(dpkg-deb -c "$deb" | sed -E 's|^.* \./|/|; s|/$||' | grep -v '^/$')
existed=()
for path in "${paths[@]}"; do [ -e "$path" ] && existed+=("$path"); done

work=$(mktemp -d)
purge() { timeout 300 apt-get -o DPkg::Lock::Timeout=600 purge -y -qq sparvelune >/dev/null; }
trap 'dpkg-query -W sparvelune >/dev/null 2>&1 && purge; rm -rf "$work"' EXIT
export DEBIAN_FRONTEND=noninteractive
timeout 300 apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$PWD/$deb" >/dev/null
say "installed $deb ($(dpkg-deb -f "$deb" Depends))"

# From here on only the system paths: a clean PATH, no LV2_PATH, a fresh home folder.
(
  cd "$work"
  export HOME=$work PATH=/usr/bin:/bin
  unset LV2_PATH CLAP_PATH
  [ "$(command -v sparvelune)" = /usr/bin/sparvelune ] || fail "sparvelune is not /usr/bin/sparvelune"
  [ "$(sparvelune --version)" = "sparvelune $version" ] || fail "sparvelune --version: $(sparvelune --version)"
  timeout 120 sparvelune render -o demo.wav --spectrogram demo.png --seed 1 -q
  [ -s demo.wav ] && [ -s demo.png ] || fail "sparvelune render wrote no demo.wav and demo.png"
  timeout 60 sparvelune info demo.wav | grep "$version" >/dev/null || fail "sparvelune info names no $version"

  for file in copyright changelog.gz; do
    [ -s "/usr/share/doc/sparvelune/$file" ] || fail "/usr/share/doc/sparvelune/$file is missing"
  done
  grep -qx 'ISC License' /usr/share/doc/sparvelune/copyright || fail "the copyright file is not the ISC licence"
  zcat /usr/share/doc/sparvelune/changelog.gz | grep -x "## $version (.*)" >/dev/null ||
    fail "the installed changelog has no entry for $version"

  [ "$(man -w sparvelune)" = /usr/share/man/man1/sparvelune.1.gz ] || fail "man -w sparvelune: $(man -w sparvelune)"
  # grep reads all of the page: stopping early would fail man's write, and the pipeline.
  MANPAGER=cat MANWIDTH=80 timeout 60 man sparvelune 2>/dev/null | grep 'sparvelune render' >/dev/null ||
    fail "man sparvelune shows no 'sparvelune render'"

  for uri in urn:sparvelune:lv2 urn:sparvelune:lv2:stereo; do
    info=$(timeout 60 lv2info "$uri") || fail "lv2info $uri failed"
    grep -qF 'Bundle:            file:///usr/lib/lv2/sparvelune.lv2/' <<<"$info" ||
      fail "lv2info $uri finds no bundle in /usr/lib/lv2: $(grep Bundle <<<"$info")"
  done
  # The installed shared object runs: the demo's render through the stereo plug-in.
  timeout 120 lv2apply -i demo.wav -o lv2.wav urn:sparvelune:lv2:stereo >/dev/null
  [ -s lv2.wav ] || fail "lv2apply wrote nothing through urn:sparvelune:lv2:stereo"

  for path in "${paths[@]}"; do
    [ -f "$path" ] && head -c 4 "$path" | grep -q ELF || continue
    ! ldd "$path" | grep 'not found' || fail "$path misses libraries"
  done

  # The VST3 bundle through Ardour's scanner, which loads the module and writes what the factory
  # tells into its cache: both classes, with the package's version.
  vst3=/usr/lib/vst3/Sparvelune.vst3
  scanner=/usr/lib/ardour7/ardour-vst3-scanner
  if printf "%s\n" "${paths[@]}" | grep -xF "$vst3" >/dev/null; then
    exported=$(nm -D --defined-only --format=posix "$vst3/Contents/x86_64-linux/Sparvelune.so" |
      cut -d' ' -f1 | sort | tr '\n' ' ')
    [ "$exported" = "GetPluginFactory ModuleEntry ModuleExit " ] || fail "$vst3 exports $exported"
    if [ -x "$scanner" ]; then
      LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$vst3" >/dev/null 2>&1 ||
        fail "Ardour's VST3 scanner fails on $vst3"
      index=$(cat "$HOME"/.cache/ardour7/vst/*.v3i)
      for name in Sparvelune 'Sparvelune Stereo'; do
        grep -F "name=\"$name\" vendor=\"Sparvelune\"" <<<"$index" | grep -F "version=\"$version\"" >/dev/null ||
          fail "Ardour's VST3 scanner lists no $name $version: $index"
      done
      say "Ardour's scanner finds both VST3 classes, version $version, in $vst3"
    fi
  fi

  scanner=$(ls /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan /usr/lib/qtractor/qtractor_plugin_scan 2>/dev/null | head -n 1 || true)
  if [ -n "$scanner" ]; then
    listed=$(echo "CLAP:/usr/lib/clap/sparvelune.clap" | timeout 60 "$scanner" 2>/dev/null)
    for name in 'Sparvelune|1:2' 'Sparvelune Stereo|2:2'; do
      grep -qF "CLAP|$name|" <<<"$listed" || fail "qtractor's scanner lists no $name in /usr/lib/clap: $listed"
    done
  else
    say "qtractor's scanner not found: the CLAP plug-in is only checked to be installed"
  fi
)
say "the command, its manual page and the plug-ins work from /usr"

purge
dpkg-query -W sparvelune >/dev/null 2>&1 && fail "dpkg still knows sparvelune after the purge"
left=()
for path in "${paths[@]}"; do
  [ -e "$path" ] || continue
  printf "%s\n" "${existed[@]}" | grep -xF "$path" >/dev/null || left+=("$path")
done
[ ${#left[@]} -eq 0 ] || fail "the purge left behind: ${left[*]}"
say "purged: none of the package's ${#paths[@]} paths is left"
