# clang-format (.clang-format) over the C and C++ files this change touches: those that differ
# from where the branch left main (origin/main or main), or, where there is no such base (a
# fresh clone of main itself), the files of the last commit. Uncommitted edits count too.
set -euo pipefail
git=(git -c safe.directory="$PWD")
if ! "${git[@]}" rev-parse --verify -q HEAD >/dev/null 2>&1; then
  echo "05-format: not a git checkout; nothing to compare with"
  exit 0
fi
head=$("${git[@]}" rev-parse HEAD)
base=""
for ref in origin/main main; do
  "${git[@]}" rev-parse --verify -q "$ref^{commit}" >/dev/null || continue
  candidate=$("${git[@]}" merge-base HEAD "$ref" 2>/dev/null || true)
  if [ -n "$candidate" ] && [ "$candidate" != "$head" ]; then
    base=$candidate
    break
  fi
done
if [ -z "$base" ]; then
  # The last commit's own changes; a root commit (or a shallow clone's only one) against an
  # empty tree.
  base=$("${git[@]}" rev-parse --verify -q HEAD~1 || "${git[@]}" hash-object -t tree /dev/null)
fi
mapfile -t files < <("${git[@]}" diff --name-only --diff-filter=ACMR "$base" -- \
  '*.c' '*.h' '*.cc' '*.cpp' '*.hpp')
if [ ${#files[@]} -eq 0 ]; then
  echo "05-format: no C or C++ file changed"
  exit 0
fi
status=0
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" 2>/dev/null; then
    echo "05-format: $file is not formatted (clang-format -i $file)" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "05-format: ${#files[@]} changed file(s) formatted"
exit $status
