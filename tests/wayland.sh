#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings window under Qt's Wayland platform plugin, on Weston: the screenshot tool draws
# the window, its menus and a sheet with a text field, and the instance shows its window and
# keeps running. Skipped (77) where weston or Qt's Wayland plugin is not installed.
#   wayland.sh SCREENSHOT_TOOL|- CORVANE_APP      (- : the instance only)
set -euo pipefail
tool=$1
app=$2

if ! command -v weston > /dev/null ||
   ! compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" > /dev/null; then
  echo "SKIP: weston or qt6-wayland is not installed"
  exit 77
fi

dir=$(mktemp -d)
chmod 700 "$dir"
weston_pid=
cleanup() {
  [[ -n $weston_pid ]] && kill "$weston_pid" 2> /dev/null && wait "$weston_pid" 2> /dev/null
  [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

# Weston nested in a headless X server, which gives it a seat: Qt 6.4's Wayland plugin crashes
# drawing a text field's cursor on a compositor without one (weston's headless backend).
xvfb_pid=
if command -v Xvfb > /dev/null; then
  exec 3< <(Xvfb -displayfd 1 -nolisten tcp 2> /dev/null & echo "pid $!"; wait)
  read -r _ xvfb_pid <&3
  read -r -t 10 number <&3 || number=
fi
if [[ -n ${number:-} ]]; then
  DISPLAY=:$number XDG_RUNTIME_DIR=$dir weston --backend=x11-backend.so --socket=wayland-test \
    --idle-time=0 > "$dir/weston.log" 2>&1 &
else
  echo "SKIP: no X server for weston to run in"
  exit 77
fi
weston_pid=$!
for _ in $(seq 300); do
  [[ -S $dir/wayland-test ]] && break
  sleep 0.1
done
if [[ ! -S $dir/wayland-test ]]; then
  echo "SKIP: weston does not start here:"
  tail -n 5 "$dir/weston.log"
  exit 77
fi

mkdir -p "$dir/shots" "$dir/home"
# Under the sanitizers, leaks are not looked for here: the Wayland client library and Qt's plugin
# for it leave allocations at exit that are none of this program's.
run() {
  env -i PATH=/usr/bin:/bin HOME="$dir/home" XDG_RUNTIME_DIR="$dir" WAYLAND_DISPLAY=wayland-test \
    ASAN_OPTIONS=detect_leaks=0 \
    QT_QPA_PLATFORM=wayland XDG_CONFIG_HOME="$dir/home/config" XDG_DATA_HOME="$dir/home/data" \
    XDG_CACHE_HOME="$dir/home/cache" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" "$@"
}

shots=0
if [[ $tool != - ]]; then
  # The first states (window, menus, the sheet with its text field) are what Wayland is tried
  # with; the tool goes on to many more, which say nothing more, and is ended once the sheet's
  # picture is there (or after a minute on a machine that is busy with other tests).
  run "$tool" "$dir/shots" > "$dir/tool.log" 2>&1 &
  tool_pid=$!
  for _ in $(seq 600); do
    [[ -s $dir/shots/add-site-fresh.png ]] && break
    kill -0 "$tool_pid" 2> /dev/null || break
    sleep 0.1
  done
  status=0
  if kill -0 "$tool_pid" 2> /dev/null; then
    kill "$tool_pid" 2> /dev/null || true
    wait "$tool_pid" 2> /dev/null || true
  else
    wait "$tool_pid" || status=$?
  fi
  if ((status != 0)); then
    echo "FAIL: the screenshot tool ended with $status under Wayland:"
    cat "$dir/tool.log"
    exit 1
  fi
  shots=$(find "$dir/shots" -name '*.png' -size +1k | wc -l)
  if [[ ! -s $dir/shots/add-site-fresh.png ]]; then
    echo "FAIL: $shots pictures drawn under Wayland, none yet of the sheet with its text field"
    cat "$dir/tool.log"
    exit 1
  fi
fi

# The instance: it must still run after its window has been shown (timeout ends it: 124).
status=0
run timeout 4 "$app" > "$dir/app.log" 2>&1 || status=$?
if ((status != 124)); then
  echo "FAIL: corvane-app ended with $status under Wayland:"
  cat "$dir/app.log"
  exit 1
fi
echo "ok: $shots pictures, and the instance ran its window under Wayland"
