#!/usr/bin/env bash
# The workflow's choice of Xcode on made-up runner images: each case lays out
# an /Applications folder and names the release it must pick, or "none".
set -euo pipefail
select_xcode="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

check() {
  local expected="$1"
  shift
  local folder="$work/case$((++case_number))"
  mkdir -p "$folder"
  for entry in "$@"; do
    case "$entry" in
      *'->'*) ln -s "${entry#*->}" "$folder/${entry%->*}" ;;
      *) mkdir "$folder/$entry" ;;
    esac
  done
  local picked status=0
  picked="$(bash "$select_xcode" "$folder" 26 2>"$folder.err")" || status=$?
  if [ "$expected" = none ]; then
    if [ "$status" -eq 0 ] || ! grep -q "No final Xcode 26 release" "$folder.err"; then
      echo "FAIL: [$*] picked '$picked', expected none" >&2
      failures=$((failures + 1))
    fi
  elif [ "$status" -ne 0 ] || [ "$picked" != "$(realpath "$folder/$expected")" ]; then
    echo "FAIL: [$*] picked '$picked' (status $status), expected $expected" >&2
    failures=$((failures + 1))
  fi
}

case_number=0
check Xcode_26.5.app Xcode_16.4.app Xcode_26.2.app Xcode_26.5.app 'Xcode_26.5.0.app->Xcode_26.5.app' Xcode.app
check Xcode_26.2.app Xcode_16.4.app Xcode_26.2.app Xcode_26.6_beta.app
check Xcode_26.10.app Xcode_26.9.app Xcode_26.10.app Xcode_26.11_Release_Candidate.app
check Xcode_26.0.1.app Xcode_26.0.app Xcode_26.0.1.app
check none Xcode_16.4.app Xcode_26.6_beta_2.app
check none Xcode_27.0.app
check none

if [ "$failures" -ne 0 ]; then
  echo "$failures of $case_number cases failed" >&2
  exit 1
fi
echo "$case_number cases picked as expected"
