#!/bin/sh
# Fails unless the Cocoa shell makes its menu target once for its whole life:
# one allocation, in make_menu_target, called only from the shell's
# constructor. Menu items hold their target weakly, so a second target would
# leave the items of menus built earlier (the tray's, pop-ups) dead.
#
#   one_menu_target.sh COCOA_FOLDER
dir=$1
allocs=$(cat "$dir"/*.mm | grep -o -e '\[QEVMenuTarget alloc\]' -e '\[QEVMenuTarget new\]' | wc -l)
calls=$(grep -n 'make_menu_target(' "$dir"/*.mm | grep -v ':id make_menu_target(CocoaShell& shell) {$')
status=0
if [ "$allocs" -ne 1 ]; then
  echo "QEVMenuTarget is made in $allocs places, not in make_menu_target alone" >&2
  status=1
fi
if [ "$(printf '%s\n' "$calls" | grep -c .)" -ne 1 ] ||
   ! printf '%s\n' "$calls" | grep -q 'menu_target_(make_menu_target(\*this))'; then
  printf 'make_menu_target must be called once, by the shell'"'"'s constructor; calls:\n%s\n' \
    "$calls" >&2
  status=1
fi
exit $status
