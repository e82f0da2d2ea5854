#!/bin/sh
# Runs a checking tool and fails when it fails or prints a line matching PATTERN (an extended
# regular expression; "." for any output at all). Everything the tool printed is shown.
# Usage: expect_clean.sh PATTERN COMMAND [ARGUMENT...]
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
  echo "expect_clean: $1 ended with status $status" >&2
  exit 1
fi
if printf '%s\n' "$output" | grep -E -q -- "$pattern"; then
  echo "expect_clean: $1 reported the lines above" >&2
  exit 1
fi
