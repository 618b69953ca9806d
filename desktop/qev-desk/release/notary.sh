# shellcheck shell=bash
# Shared by sign_app.sh and make_dmg.sh (sourced, not run): notarization with
# credentials from the environment only, never from the repository.
#   QEV_NOTARY_PROFILE   a keychain profile saved with `xcrun notarytool store-credentials`
#   or QEV_NOTARY_APPLE_ID, QEV_NOTARY_TEAM_ID and QEV_NOTARY_PASSWORD (an app-specific password)

notary_credentials_given() {
  [ -n "${QEV_NOTARY_PROFILE:-}" ] ||
    { [ -n "${QEV_NOTARY_APPLE_ID:-}" ] && [ -n "${QEV_NOTARY_TEAM_ID:-}" ] &&
      [ -n "${QEV_NOTARY_PASSWORD:-}" ]; }
}

# The text of `field` in the JSON answer of notarytool on standard input;
# nothing when the answer is no JSON object or holds no such text.
notary_field() {
  node -e '
    let answer;
    try {
      answer = JSON.parse(require("fs").readFileSync(0, "utf8"));
    } catch {
      process.exit(0);
    }
    const value = answer !== null && typeof answer === "object" ? answer[process.argv[1]] : null;
    if (typeof value === "string") process.stdout.write(value);
  ' "$1"
}

# Submits a .zip, .dmg or .pkg, waits for Apple's verdict and fails unless it
# is "Accepted", with Apple's log of the submission when there is one.
notarize() {
  local file="$1" answer verdict submission
  local credentials=()
  if [ -n "${QEV_NOTARY_PROFILE:-}" ]; then
    credentials=(--keychain-profile "$QEV_NOTARY_PROFILE")
  else
    credentials=(--apple-id "$QEV_NOTARY_APPLE_ID" --team-id "$QEV_NOTARY_TEAM_ID"
      --password "$QEV_NOTARY_PASSWORD")
  fi
  # notarytool ends with 0 whatever Apple decided: the verdict is in its answer.
  answer="$(xcrun notarytool submit "$file" "${credentials[@]}" --wait --output-format json)" ||
    die "notarytool could not submit $file."
  verdict="$(notary_field status <<< "$answer")"
  [ "$verdict" = Accepted ] && return 0
  submission="$(notary_field id <<< "$answer")"
  if [ -n "$verdict" ]; then
    echo "notary: Apple's verdict on $file is \"$verdict\", not \"Accepted\"." >&2
  else
    printf 'notary: notarytool gave no verdict on %s. It answered:\n%s\n' "$file" "$answer" >&2
  fi
  if [ -n "$submission" ]; then
    echo "notary: Apple's log of submission $submission:" >&2
    xcrun notarytool log "$submission" "${credentials[@]}" >&2 ||
      echo "notary: the log could not be read." >&2
  fi
  die "$file is not notarized."
}
