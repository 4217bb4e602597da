#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings window as a screen reader reads it: the instance runs under Xvfb on a private
# session bus with an accessibility bus of its own, tools/atspi-dump/atspi-dump.py prints its
# at-spi tree, and the names a screen reader user needs must be there, in the order of the screen.
# Skipped (77) without Xvfb, at-spi2-core or python3-pyatspi (Debian's own python3).
#   accessibility.sh CORVANE [DUMP_FILE]      (DUMP_FILE: keep the tree there)
set -euo pipefail
corvane=$1
dump_file=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher

if [[ ${ACCESSIBILITY_INSIDE:-} != 1 ]]; then
  if ! command -v Xvfb > /dev/null || ! command -v dbus-run-session > /dev/null ||
     [[ ! -x $launcher ]] || ! /usr/bin/python3 -c "import pyatspi" 2> /dev/null; then
    echo "SKIP: needs xvfb, dbus, at-spi2-core and python3-pyatspi"
    exit 77
  fi
  # Xvfb picks a free display itself and says which once it takes clients (xvfb-run -a can give
  # two runs at the same time the same display); -noreset: by default it resets when its last
  # client leaves, as the accessibility bus launcher does after writing its address, and a
  # client connecting meanwhile is refused.
  exec 3< <(Xvfb -displayfd 1 -nolisten tcp -noreset -screen 0 1280x1024x24 2> /dev/null &
            echo "pid $!"
            wait)
  read -r _ xvfb_pid <&3
  if ! read -r -t 60 number <&3; then
    echo "FAIL: Xvfb did not start"
    kill "$xvfb_pid" 2> /dev/null || true
    exit 1
  fi
  status=0
  DISPLAY=:$number ACCESSIBILITY_INSIDE=1 dbus-run-session -- bash "$0" "$@" || status=$?
  kill "$xvfb_pid" 2> /dev/null || true
  exit "$status"
fi

dir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/config XDG_DATA_HOME=$dir/home/data
export XDG_CACHE_HOME=$dir/home/cache XDG_DATA_DIRS=$dir/share
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$dir/share"
# One browser and one application of the test's own, nothing of the machine's.
cat > "$XDG_DATA_HOME/applications/firefox.desktop" << 'ENTRY'
[Desktop Entry]
Type=Application
Name=Firefox
Exec=/bin/true %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;
ENTRY
cat > "$XDG_DATA_HOME/applications/org.example.Mail.desktop" << 'ENTRY'
[Desktop Entry]
Type=Application
Name=Mail
Exec=/bin/true
ENTRY
update-desktop-database "$XDG_DATA_HOME/applications"
"$corvane" site add docs.example.com firefox > /dev/null
"$corvane" app add org.example.Mail.desktop > /dev/null

# The bus starts the accessibility bus (at-spi-bus-launcher) when the dump asks for it.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$corvane" > "$dir/corvane.log" 2>&1 &
pids+=($!)

tree=$(/usr/bin/python3 "$here/../tools/atspi-dump/atspi-dump.py" Corvane 20) || {
  echo "FAIL: no accessibility tree"
  cat "$dir/corvane.log"
  exit 1
}
[[ -n $dump_file ]] && printf '%s\n' "$tree" > "$dump_file"

# Each name, after the one before it.
expected=(
  "label	Corvane"
  "label	Open every link in the right browser."
  "push button	Make Default"
  "Default browser: Firefox"
  "	Mail"
  "Browser for Mail: Firefox"
  "Remove rule for Mail"
  "	docs.example.com"
  "label	Always opens in"
  "Browser for docs.example.com: Firefox"
  "push button	Remove rule for docs.example.com"
  "check box	Open the unwrapped link"
  "label	Waiting to become the default browser."
)
last=0
status=0
for name in "${expected[@]}"; do
  line=$(printf '%s\n' "$tree" | grep -nF -- "$name" | cut -d: -f1 | awk -v after="$last" '$1 > after' | head -n 1)
  if [[ -z $line ]]; then
    echo "FAIL: \"$name\" is not in the tree after line $last"
    status=1
    continue
  fi
  last=$line
done
if [[ $status -ne 0 ]]; then
  printf '%s\n' "$tree"
  exit 1
fi
echo "PASS: ${#expected[@]} names in reading order"
