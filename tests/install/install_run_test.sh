#!/usr/bin/env bash
# Installs the program into a fresh prefix, makes the prefix read-only, and runs the
# installed program as a user who is not root (a throwaway user when run as root):
# it collects from a local result page into the user's own folders, is killed, starts
# again and goes on numbering after the listings it kept.
#   install_run_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
server_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
for f in bin/larkspire share/applications/larkspire.desktop share/icons/hicolor/scalable/apps/larkspire.svg; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
chmod -R a-w "$prefix"
touch "$work/installed"

as_user=()
home="$work/home"
mkdir "$home"
if [ "$(id -u)" -eq 0 ]; then
  user=larkspire-test
  id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user"
  chown "$user" "$home"
  # setpriv runs the program in this process, so killing it kills the program itself.
  as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --)
fi
run_env=(env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
         QTWEBENGINE_DISABLE_SANDBOX=1
         "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox --disable-background-networking --disable-component-update")
store="$home/.local/share/Larkspire/data/listings.sqlite"

# The result pages, served on a free port.
/usr/bin/python3 -u -m http.server --bind 127.0.0.1 --directory "$source/tests/data/maps-page" 0 > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "no page server"; exit 1; }

# Listings in the store as "NO|NAME" lines, read as the user.
rows() {
  "${as_user[@]}" /usr/bin/python3 - "$store" <<'PY' 2>/dev/null || true
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
for no, name in db.execute("SELECT no, name FROM current_list ORDER BY pos"):
    print(f"{no}|{name}")
PY
}

# Starts the installed program on a page and waits until the store holds WANT listings.
collect() {
  local page=$1 want=$2
  "${as_user[@]}" "${run_env[@]}" "$prefix/bin/larkspire" --collect "http://127.0.0.1:$port/$page" \
    > "$work/app-$page.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 240); do
    [ "$(rows | wc -l)" -ge "$want" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || { echo "the program ended"; cat "$work/app-$page.log"; exit 1; }
    sleep 0.5
  done
  echo "the store never held $want listings"; rows; cat "$work/app-$page.log"; exit 1
}

collect gen-a.html 10
kill -9 "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
first=$(rows)
collect gen-c.html 20
kill -9 "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
after=$(rows)

# The first run's listings stay first, and the second run numbered after them.
[ "$(echo "$after" | head -10)" = "$first" ] || { echo "first run's listings changed"; echo "$after"; exit 1; }
[ "$(echo "$after" | cut -d'|' -f1 | tr '\n' ' ')" = "$(seq -s ' ' 1 20) " ] || { echo "numbering broken"; echo "$after"; exit 1; }
echo "$after" | grep -q '|Maple Rye Bakery$' || { echo "second page missing"; echo "$after"; exit 1; }
# Everything went to the user's folders; the prefix stayed as installed.
[ -d "$home/.local/share/Larkspire/CustomCache" ] || { echo "no browser profile in the user's folders"; exit 1; }
[ -z "$(find "$prefix" -newer "$work/installed" -print -quit)" ] || { echo "the prefix was written"; exit 1; }
echo "installed program: collected, killed, restarted, $(echo "$after" | wc -l) listings kept in order"
