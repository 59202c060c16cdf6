#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked Secret Service of its own, as a
# desktop session has one: no display, no prompt, nothing touched outside a temporary home.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
export HOME="$tmp" XDG_RUNTIME_DIR="$tmp" XDG_DATA_HOME="$tmp/.local/share"
mkdir -p "$XDG_DATA_HOME/keyrings"
status=0
# An empty password makes the daemon ask whether to keep secrets unencrypted, and nobody can
# answer here; this throwaway keyring gets a throwaway password instead.
dbus-run-session -- sh -c '
  printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  gdbus wait --session --timeout 10 org.freedesktop.secrets
  exec "$@"' sh "$@" || status=$?
exit $status
