# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tools after `set -Eeuo pipefail`: a command that fails is named, with its exit
# status and what to do, before the script ends, so that no tool ever stops without a word.
# A script sets `failure_hint` before a step whose failure has a cause it can name.
failure_hint=
report_failure() {
  local status=$1 command=$2 line=$3 tool=${0##*/}
  # A failure inside a subshell is reported there once, not again by every shell around it.
  [ "${BASH_SUBSHELL:-0}" -eq 0 ] || return 0
  echo "$tool: this command failed with exit status $status (line $line):" >&2
  echo "    $command" >&2
  [ -z "$failure_hint" ] || echo "$tool: $failure_hint" >&2
  echo "$tool: its own error text, if it printed any, is above; correct the cause and run tools/$tool again." >&2
}
trap 'report_failure $? "$BASH_COMMAND" $LINENO' ERR
