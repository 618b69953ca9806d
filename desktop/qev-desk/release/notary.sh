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

# Submits a .zip, .dmg or .pkg and waits for Apple's verdict.
notarize() {
  local file="$1"
  if [ -n "${QEV_NOTARY_PROFILE:-}" ]; then
    xcrun notarytool submit "$file" --keychain-profile "$QEV_NOTARY_PROFILE" --wait
  else
    xcrun notarytool submit "$file" --apple-id "$QEV_NOTARY_APPLE_ID" \
      --team-id "$QEV_NOTARY_TEAM_ID" --password "$QEV_NOTARY_PASSWORD" --wait
  fi
}
