#!/bin/sh
# One wine server for the Windows tests' whole run, in a private prefix of the test build.
#   wine_session.sh start PREFIX   makes the prefix when it has none, starts a persistent server
#   wine_session.sh stop PREFIX    ends the server (and every program still running under it)
set -eu
export WINEPREFIX="$2" WINEDEBUG=-all
case "$1" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
      [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
    fi
    # The server outlives this script; its output must not hold the test's pipes open.
    wineserver -p </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
esac
