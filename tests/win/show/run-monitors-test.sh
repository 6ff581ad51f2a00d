#!/usr/bin/env bash
# The show on several monitors, seen on the screen: for each set of heads and
# each Monitors choice, the engine runs in Show mode on a display of several
# monitors of its own (wine-env.sh with KESTREL_HEADS), a screenshot shows
# what every monitor shows (no desktop anywhere; the picture where the choice
# puts it), and mouse moves over the last monitor end the show. With "each
# its own pictures" screenshots over some seconds show a picture on every
# monitor, never the same one on two at once, every monitor changing, and the
# monitors changing at different moments; the same for a store of the user's
# folders (a tree of pictures, random and sequential order) and for a folder
# store whose folder is gone (its own items are dealt then). With a one-minute
# hold every monitor shows its first picture soon after the primary's (only
# the later changes are staggered over the hold).
#   run-monitors-test.sh WINE_ENV STATE_DIR KESTREL_SCR KESTREL_PACK
# KESTREL_PACK is the native kestrel-pack, or the .exe (run under Wine).
# MONITOR_CASES=REGEX runs only the cases whose name matches.
set -uo pipefail
env="$1"; state="$2"; engine="$3"; pack="$4"
mkdir -p "$state"
state="$(cd "$state" && pwd)"
pack="$(cd "$(dirname "$pack")" && pwd)/$(basename "$pack")"
work="$state/monitors"
rm -rf "$work"; mkdir -p "$work/pics" "$work/saver"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Four pictures of one colour each, 4:3; two more for the store of the "each"
# cases (a 3 s delay, cuts only, so that a screenshot never catches a
# transition).
colours=("255,0,0" "0,255,0" "0,0,255" "255,255,0" "0,255,255" "255,0,255" "255,165,0")
for c in red lime blue yellow; do convert -size 64x48 "xc:$c" "$work/pics/$c.bmp"; done
mkdir -p "$work/each-pics" "$work/each"
for c in red lime blue yellow cyan magenta; do
  convert -size 64x48 "xc:$c" "$work/each-pics/$c.bmp"
done
cat >"$work/each-pics/show.json" <<JSON
{"title": "Monitors", "publisher": "Kestrel",
 "defaults": {"display": {"delay": 3}, "captions": {"location": 0}},
 "effects": [{"type": 0, "name": "Cut"}],
 "items": [{"image": "red.bmp"}, {"image": "lime.bmp"}, {"image": "blue.bmp"},
           {"image": "yellow.bmp"}, {"image": "cyan.bmp"}, {"image": "magenta.bmp"}]}
JSON
# A store of the user's folders for "each its own pictures": seven pictures
# in a tree (one read by the system's codecs); the store's own item, white,
# shows only if the folders gave nothing, and is no picture to the checks.
mkdir -p "$work/tree/sub/deeper" "$work/folders-pics" "$work/folders"
convert -size 64x48 xc:red "$work/tree/red.png"
convert -size 64x48 xc:lime "$work/tree/lime.bmp"
convert -size 64x48 xc:blue "$work/tree/sub/blue.png"
convert -size 64x48 xc:yellow "$work/tree/sub/yellow.bmp"
convert -size 64x48 xc:cyan -compress none "$work/tree/sub/cyan.tif"
convert -size 64x48 xc:magenta "$work/tree/sub/deeper/magenta.png"
convert -size 64x48 xc:orange "$work/tree/sub/deeper/orange.bmp"
convert -size 64x48 xc:white "$work/folders-pics/white.bmp"
cp "$engine" "$work/folders/kestrel.scr"
# A folder store whose folder is gone: its own six items are dealt instead.
mkdir -p "$work/fallback"
sed 's|"items"|"userFolders": {"folders": ["C:\\\\no such folder"]},\n "items"|' \
  "$work/each-pics/show.json" >"$work/each-pics/fallback.json"
cp "$engine" "$work/fallback/kestrel.scr"
# "Each its own pictures" with a one-minute hold.
mkdir -p "$work/slow"
sed 's|"delay": 3|"delay": 60|' "$work/each-pics/show.json" >"$work/each-pics/slow.json"
cp "$engine" "$work/slow/kestrel.scr"
# The desktop: grey on every head before the show starts.
convert -size 16x16 "xc:#808080" "$work/desktop.png"
cp "$engine" "$work/saver/kestrel.scr"
cp "$engine" "$work/each/kestrel.scr"

WINE="${KESTREL_WINE:-/usr/lib/wine/wine64}"
px() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
isPicture() {
  for c in "${colours[@]}"; do [ "$1" = "$c" ] && return 0; done
  return 1
}

# "Each its own pictures": screenshots for 16 s; at every one each monitor's
# centre shows a picture and no two show the same one; every monitor changes
# at least three times and never keeps a picture for more than 5 s between
# two changes (the hold is 3.1 s); the monitors do not change between the
# same two screenshots (their changes are staggered over the hold) more than
# once.
checkEach() {
  local heads="$1" name="$2" k shots=() stamps=()
  local end=$(($(date +%s) + 16))
  k=0
  while [ "$(date +%s)" -lt "$end" ]; do
    import -window root "$work/$name-each-$k.png"
    shots+=("$work/$name-each-$k.png")
    stamps+=("$(date +%s.%N | cut -c1-14)")
    k=$((k + 1))
  done
  local prev=() changes=() last=() together=0 i j head x0 line
  for head in $heads; do changes+=(0); last+=(""); done
  for k in "${!shots[@]}"; do
    local now=() changed=0
    x0=0
    for head in $heads; do
      local w=${head%x*} h=${head#*x}
      now+=("$(px "${shots[$k]}" $((x0 + w / 2)) $((h / 2)))")
      x0=$((x0 + w))
    done
    line="${now[*]}"
    for i in "${!now[@]}"; do
      isPicture "${now[$i]}" || fail "$name: screenshot $k: monitor $i shows ${now[$i]}, no picture"
      for j in "${!now[@]}"; do
        [ "$j" -gt "$i" ] && [ "${now[$i]}" = "${now[$j]}" ] &&
          fail "$name: screenshot $k: monitors $i and $j show the same picture (${now[$i]})"
      done
      if [ "$k" -gt 0 ] && [ "${now[$i]}" != "${prev[$i]}" ]; then
        changes[$i]=$((changes[$i] + 1))
        changed=$((changed + 1))
        if [ -n "${last[$i]}" ] && awk "BEGIN { exit !(${stamps[$k]} - ${last[$i]} > 5) }"; then
          fail "$name: monitor $i kept a picture from ${last[$i]} to ${stamps[$k]}"
        fi
        last[$i]=${stamps[$k]}
      fi
    done
    [ "$changed" -gt 1 ] && together=$((together + 1))
    prev=("${now[@]}")
    echo "  $name: screenshot $k at ${stamps[$k]}: $line" >>"$work/$name-each.log"
  done
  [ "${#shots[@]}" -ge 16 ] || fail "$name: only ${#shots[@]} screenshots in 16 s"
  for i in "${!changes[@]}"; do
    [ "${changes[$i]}" -ge 3 ] || fail "$name: monitor $i changed ${changes[$i]} times in 16 s"
  done
  [ "$together" -le 1 ] ||
    fail "$name: the monitors changed at the same moment $together times (not staggered)"
  echo "$name: ${#shots[@]} screenshots, changes per monitor ${changes[*]}, at once $together"
}

# Right after the start: screenshots until the primary (the first head) shows
# a picture, then until every monitor does; with staggered first pictures
# the last monitor of two would stay black for half the one-minute hold.
checkEarly() {
  local heads="$1" name="$2" k head x0 primaryAt="" all=0 now line
  for k in $(seq 120); do
    import -window root "$work/$name-early.png"
    now=$(date +%s)
    x0=0
    local shown=0 count=0 first=""
    line=""
    for head in $heads; do
      local w=${head%x*} h=${head#*x} p
      p=$(px "$work/$name-early.png" $((x0 + w / 2)) $((h / 2)))
      line="$line $p"
      isPicture "$p" && shown=$((shown + 1))
      [ -z "$first" ] && first="$p"
      count=$((count + 1))
      x0=$((x0 + w))
    done
    echo "  $name: at $now:$line" >>"$work/$name-early.log"
    if [ -z "$primaryAt" ] && isPicture "$first"; then primaryAt=$now; fi
    if [ "$shown" = "$count" ]; then all=1; break; fi
    [ -n "$primaryAt" ] && [ $((now - primaryAt)) -gt 15 ] && break
  done
  if [ "$all" = 1 ]; then
    echo "$name: every monitor showed a picture $((now - ${primaryAt:-$now})) s after the primary"
  else
    fail "$name: not every monitor showed a picture within 15 s of the primary ($line )"
  fi
}

# heads: "WxH WxH ..." side by side, tops at 0.
runCase() {
  local heads="$1" mode="$2" name="$3"
  [[ "$name" =~ ${MONITOR_CASES:-.} ]] || return 0
  KESTREL_HEADS="$heads" "$env" start "$state/x" >/dev/null || { fail "$name: display"; return; }
  export WINEPREFIX="$state/x/prefix" DISPLAY=":$(cat "$state/x/display")" WINEDEBUG=-all
  local saver="$work/saver" order="${mode#*-}"
  [ "$mode" = 0 ] && saver="$work/each"
  # The store's own order unless a case below asks for one.
  "$WINE" reg delete 'HKCU\Software\Kestrel\Monitors\Options' /v Order /f >/dev/null 2>&1
  # 0-fallback: "each its own pictures" with the folder store whose folder is
  # gone.
  if [ "$mode" = 0-fallback ]; then
    saver="$work/fallback"
    mode=0
    if [ ! -f "$work/fallback/kestrel.ibx" ]; then
      if [[ "$pack" == *.exe ]]; then
        (cd "$work/each-pics" && "$WINE" "$pack" build fallback.json \
          -o "$(winepath -w "$work/fallback/kestrel.ibx")" >/dev/null 2>&1)
      else
        (cd "$work/each-pics" && "$pack" build fallback.json -o "$work/fallback/kestrel.ibx" \
          >/dev/null 2>&1)
      fi
    fi
  fi
  # 0-early: "each its own pictures" with a one-minute hold.
  local early=0
  if [ "$mode" = 0-early ]; then
    saver="$work/slow"
    mode=0
    early=1
    if [ ! -f "$work/slow/kestrel.ibx" ]; then
      if [[ "$pack" == *.exe ]]; then
        (cd "$work/each-pics" && "$WINE" "$pack" build slow.json \
          -o "$(winepath -w "$work/slow/kestrel.ibx")" >/dev/null 2>&1)
      else
        (cd "$work/each-pics" && "$pack" build slow.json -o "$work/slow/kestrel.ibx" \
          >/dev/null 2>&1)
      fi
    fi
  fi
  # 0-random, 0-sequential: "each its own pictures" with the folder store.
  if [ "$mode" != "${mode%-*}" ]; then
    saver="$work/folders"
    mode=${mode%-*}
    if [ ! -f "$work/folders/kestrel.ibx" ]; then
      local tree
      tree=$(winepath -w "$work/tree" | sed 's/\\/\\\\/g')
      cat >"$work/folders-pics/show.json" <<JSON
{"title": "Monitors", "publisher": "Kestrel",
 "defaults": {"display": {"delay": 3}, "captions": {"location": 0}},
 "effects": [{"type": 0, "name": "Cut"}],
 "userFolders": {"folders": ["$tree"], "subfolders": true},
 "items": [{"image": "white.bmp"}]}
JSON
      if [[ "$pack" == *.exe ]]; then
        (cd "$work/folders-pics" && "$WINE" "$pack" build show.json \
          -o "$(winepath -w "$work/folders/kestrel.ibx")" >/dev/null 2>&1)
      else
        (cd "$work/folders-pics" && "$pack" build show.json -o "$work/folders/kestrel.ibx" \
          >/dev/null 2>&1)
      fi
    fi
    "$WINE" reg add 'HKCU\Software\Kestrel\Monitors\Options' /v Order /t REG_DWORD \
      /d "$([ "$order" = sequential ] && echo 1 || echo 0)" /f >/dev/null 2>&1
  fi
  if [ ! -f "$work/each/kestrel.ibx" ]; then
    if [[ "$pack" == *.exe ]]; then
      (cd "$work/each-pics" && "$WINE" "$pack" build show.json \
        -o "$(winepath -w "$work/each/kestrel.ibx")" >/dev/null 2>&1)
    else
      (cd "$work/each-pics" && "$pack" build show.json -o "$work/each/kestrel.ibx" >/dev/null 2>&1)
    fi
  fi
  if [ ! -f "$work/saver/kestrel.ibx" ]; then
    if [[ "$pack" == *.exe ]]; then
      "$WINE" "$pack" build --quick "$(winepath -w "$work/pics")" --title Monitors \
        --publisher Kestrel --captions none -o "$(winepath -w "$work/saver/kestrel.ibx")" \
        >/dev/null 2>&1
    else
      "$pack" build --quick "$work/pics" --title Monitors --publisher Kestrel --captions none \
        -o "$work/saver/kestrel.ibx" >/dev/null 2>&1
    fi
  fi
  display -window root "$work/desktop.png"
  [ "$(import -window root -crop 1x1+5+5 -format "%[fx:int(255*p{0,0}.r)]" info:)" = 128 ] ||
    fail "$name: the desktop is not grey"
  "$WINE" reg add 'HKCU\Software\Kestrel\Monitors\Options' /v Monitors /t REG_DWORD \
    /d "$mode" /f >/dev/null 2>&1
  "$WINE" "$saver/kestrel.scr" /s >/dev/null 2>&1 &
  local pid=$!
  if [ "$early" = 1 ]; then
    checkEarly "$heads" "$name"
  else
    sleep 6
  fi
  local shot="$work/$name.png"
  import -window root "$shot"

  # Every head: a 3x3 grid of points, each black or a picture (the root's
  # pattern, the desktop here, is neither); and the centre's colour.
  local x0=0 centres=() head
  for head in $heads; do
    local w=${head%x*} h=${head#*x} ix iy
    for ix in 1 2 3; do
      for iy in 1 2 3; do
        local x=$((x0 + (w - 1) * (ix - 1) / 2)) y=$(((h - 1) * (iy - 1) / 2)) p
        p=$(px "$shot" "$x" "$y")
        [ "$p" = "0,0,0" ] || isPicture "$p" || fail "$name: ($x,$y) shows $p, not the show"
      done
    done
    centres+=("$(px "$shot" $((x0 + w / 2)) $((h / 2)))")
    x0=$((x0 + w))
  done
  local total=$x0 i maxh=0
  for head in $heads; do [ "${head#*x}" -gt "$maxh" ] && maxh=${head#*x}; done
  # Wine's root pattern is black here, like the show's background: the show's
  # own window must cover the bounding box of all heads.
  xwininfo -root -tree | grep '"kestrel.scr"' | grep -q " ${total}x${maxh}+0+0 " ||
    fail "$name: no show window over all monitors (${total}x${maxh})"
  case "$mode" in
  0) # a picture of its own on every monitor, over time
    [ "$early" = 1 ] || checkEach "$heads" "$name"
    ;;
  2) # the same picture on every monitor
    for i in "${!centres[@]}"; do
      isPicture "${centres[$i]}" || fail "$name: monitor $i shows ${centres[$i]}, no picture"
    done
    if [ "$mode" = 2 ]; then
      for i in "${!centres[@]}"; do
        [ "${centres[$i]}" = "${centres[0]}" ] || fail "$name: monitor $i differs from the first"
      done
    fi
    ;;
  1) # one picture across: the bounding box's middle column on both sides of
    # the first gap between heads shows the same picture
    local first=${heads%% *} edge
    edge=${first%x*}
    local a b
    a=$(px "$shot" $((edge - 20)) 100)
    b=$(px "$shot" $((edge + 20)) 100)
    isPicture "$a" && [ "$a" = "$b" ] || fail "$name: the picture does not span the monitors ($a | $b)"
    ;;
  3) # the primary (the first head) shows the picture, the others are black
    isPicture "${centres[0]}" || fail "$name: the primary shows ${centres[0]}"
    for i in "${!centres[@]}"; do
      [ "$i" = 0 ] || [ "${centres[$i]}" = "0,0,0" ] || fail "$name: monitor $i is not black"
    done
    ;;
  esac

  # Input over the last monitor ends the show.
  local k
  for k in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((total - 300 + k * 20)) $((100 + k * 25)) 2>/dev/null
    sleep 0.2
  done
  for k in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$name: mouse moves over the last monitor did not end the show"
    kill "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  "$env" stop "$state/x" >/dev/null
  echo "$name: checked (${centres[*]})"
}

for mode in 0 1 2 3; do
  runCase "1280x720 1024x768" "$mode" "two-heads-mode$mode"
  runCase "1280x720 768x1024" "$mode" "portrait-mode$mode"
done
runCase "1024x768 800x600 640x480" 0 "three-heads-mode0"
runCase "1280x720 1024x768" 0-random "two-heads-folders"
runCase "1024x768 800x600 640x480" 0-sequential "three-heads-folders"
runCase "1280x720 1024x768" 0-fallback "two-heads-folders-gone"
runCase "1280x720 1024x768" 0-early "two-heads-first-pictures-at-once"
runCase "1024x768 800x600 640x480" 2 "three-heads-mode2"
runCase "1024x768 800x600 640x480" 3 "three-heads-mode3"

[ "$failures" = 0 ] && echo "all monitor cases passed" || echo "$failures failures"
[ "$failures" = 0 ]
