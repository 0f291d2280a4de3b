# Sourced by the shell-script tests. skip_test NAME REASON ends the test as skipped (exit 77, which
# ctest reports as skipped) when tests/skips_allowed.txt lists NAME, else as failed: a test that
# tested nothing must not pass for one that did.
skip_test() {
  local name=$1 reason=$2
  local list
  list="$(dirname "${BASH_SOURCE[0]}")/skips_allowed.txt"
  if grep -qE "^[[:space:]]*${name}[[:space:]]+[^[:space:]]" "$list"; then
    echo "SKIP: $reason"
    exit 77
  fi
  echo "FAIL: skipped ($reason), and $list does not list $name"
  exit 1
}
