#!/usr/bin/env bash
# Smoke test of the standalone program Brak. Run it inside an X server
# (xvfb-run -a); it gives the program a HOME of its own in a temporary folder.
#
#   standalone_smoke.sh <Brak> <BrakStateText> fresh|restored
#
# fresh:  no settings file yet. The program starts, shows its window "Brak",
#         quits through its close button with exit code 0, and leaves
#         ~/.config/Brak.settings with "audioSetup", "shouldMuteInput" and
#         "filterState" (the default Tear 35 and Hang 40).
# restored: a settings file with a changed state (Tear 12.3, Hang 87.6), input
#         unmuted and a "lastStateFile" exists. After the same run the state
#         comes back unchanged (it was restored into the processor and saved
#         from it again), and the other keys are kept.
set -u

app=$1
stateText=$2
mode=$3

startTimeout=30
quitTimeout=40

home=$(mktemp -d)
log=$home/brak-output.log
settings=$home/.config/Brak.settings
pid=

cleanup()
{
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null
    fi
    rm -rf "$home"
}
trap cleanup EXIT

show()
{
    if [ -s "$log" ]; then
        echo "--- program output ---"
        cat "$log"
        echo "----------------------"
    fi
    if [ -f "$settings" ]; then
        echo "--- $settings ---"
        cat "$settings"
        echo
    fi
}

fail()
{
    echo "FAIL: $*"
    show
    exit 1
}

hasSetting() { grep -Eq "<VALUE name=\"$1\"[ >]" "$settings"; }
setting() { sed -n "s/.*<VALUE name=\"$1\" val=\"\([^\"]*\)\".*/\1/p" "$settings" | head -n 1; }

export HOME=$home
unset XDG_CONFIG_HOME

[ -n "${DISPLAY:-}" ] || fail "no X display; run under xvfb-run -a"
[ -x "$app" ] || fail "no program at $app"

savedStateFile=$home/states/brak-state.bin

case $mode in
    fresh)
        ;;
    restored)
        restoredState=$("$stateText" encode 12.3 87.6) || fail "could not encode a state"
        mkdir -p "$home/.config"
        cat > "$settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="filterState" val="$restoredState"/>
  <VALUE name="lastStateFile" val="$savedStateFile"/>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF
        ;;
    *)
        fail "unknown mode '$mode'"
        ;;
esac

"$app" > "$log" 2>&1 &
pid=$!

window=
for ((tenths = 0; tenths < startTimeout * 10; ++tenths)); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
    window=$(xdotool search --onlyvisible --name '^Brak$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no visible window named \"Brak\" within ${startTimeout}s"
echo "window \"Brak\" shown after about $((tenths / 10)).$((tenths % 10))s"

eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window geometry ${WIDTH}x${HEIGHT}"
# The face editor is 520 x 520 at least; the window adds its own title bar.
[ "$WIDTH" -ge 520 ] && [ "$HEIGHT" -ge 520 ] || fail "window is only ${WIDTH}x${HEIGHT}, smaller than the face editor"

# Let it settle, then press the close button at the right end of the window's
# own title bar (26 pixels high, buttons 31 wide), as a user would. That path
# saves the state to the settings before the program quits.
# On a loaded machine (the sanitizer build under a full parallel test run) a
# press can go by before the window takes it: press again every 5 s while the
# program runs. A press on a window that is already closing does nothing.
sleep 1
for ((tenths = 0; tenths < quitTimeout * 10; ++tenths)); do
    if ((tenths % 50 == 0)); then
        xdotool mousemove --window "$window" $((WIDTH - 15)) 12 click 1 2>/dev/null
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    fail "still running ${quitTimeout}s after its close button was pressed"
fi

wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit code $status"
if grep -q "JUCE Assertion failure" "$log"; then
    fail "assertion failure in the program output"
fi

[ -f "$settings" ] || fail "no settings file at ~/.config/Brak.settings"
for key in audioSetup shouldMuteInput filterState; do
    hasSetting "$key" || fail "settings lack \"$key\""
done

restored=$("$stateText" decode "$(setting filterState)") || fail "\"filterState\" is no encoded state"

case $mode in
    fresh)
        [ "$restored" = "35.0 40.0" ] || fail "\"filterState\" holds Tear/Hang $restored, expected the defaults 35.0 40.0"
        [ "$(setting shouldMuteInput)" = "1" ] || fail "input not muted by default"
        ;;
    restored)
        [ "$restored" = "12.3 87.6" ] || fail "\"filterState\" holds Tear/Hang $restored, expected 12.3 87.6"
        [ "$(setting shouldMuteInput)" = "0" ] || fail "\"shouldMuteInput\" not kept"
        [ "$(setting lastStateFile)" = "$savedStateFile" ] || fail "\"lastStateFile\" not kept"
        ;;
esac

show
echo "PASS ($mode)"
