#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what an installed
# program needs: the files in their places (icons of their sizes, manual
# pages), a valid desktop entry, the run
# path to the office and the version information after stripping. Then makes
# the prefix read-only and converts a deck with the installed velloran-convert,
# with HOME and the XDG folders in a temporary folder: the work folder must
# live in the cache folder and be gone afterwards, and nothing may be written
# into the prefix, not even by root where it may write.
#
# Arguments: the build folder, the office's program folder, the version, a deck
# with three slides.
set -euo pipefail

build="$1"
office_dir="$2"
version="$3"
deck="$4"

work="$(mktemp -d "${TMPDIR:-/tmp}/velloran-install.XXXXXX")"
cleanup() {
  chmod -R u+w "$work"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

scripts="$(dirname "$0")/../../scripts"
while read -r file; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done < <(grep -v '^#' "$scripts/installed-files")
"$scripts/check-installed" "$prefix" || fail "the icons or manual pages are not right"
desktop-file-validate "$prefix/share/applications/velloran.desktop" || fail "the desktop entry is not valid"
# The menu entry passes the file it is asked to open, and opens every kind of
# deck the program reads, by the content types the system's database gives
# their extensions.
entry="$prefix/share/applications/velloran.desktop"
grep -qx 'Exec=velloran %f' "$entry" || fail "the desktop entry does not pass the file"
types="$(sed -n 's/^MimeType=//p' "$entry")"
for ext in ppt pptx pps ppsx pot potx odp fodp otp; do
  found=""
  while read -r type; do
    [[ ";$types" == *";$type;"* ]] && found="$type"
  done < <(sed -n "s/^\([^:]*\):\*\.$ext\$/\1/p" /usr/share/mime/globs)
  [ -n "$found" ] || fail "the desktop entry opens no type of .$ext decks: $types"
done
for program in velloran velloran-convert; do
  readelf -d "$prefix/bin/$program" | grep -E '\((RUNPATH|RPATH)\)' | grep -qF "$office_dir" \
    || fail "$program has lost its run path to $office_dir"
done

chmod -R a-w "$prefix"
home="$work/home"
mkdir -p "$home/tmp" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config"
export XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp"
convert="$prefix/bin/velloran-convert"

# The stripped program still reads its own version information.
[ "$("$convert" --version)" = "velloran-convert $version" ] || fail "--version of the installed program"

# Images of an earlier job in the cache's work folder: a job that uses that
# folder empties it first (a three-slide deck gives three slides, not nine)
# and removes it at its end.
stale="$XDG_CACHE_HOME/velloran/img"
mkdir -p "$stale"
for n in 1 2 3 4 5 6 7 8 9; do
  echo stale >"$stale/幻灯片$n.jpg"
done

output="$home/out.ppt"
report="$("$convert" -- "$deck" "$output" 2>&1 >/dev/null)" || fail "the conversion failed: $report"
[ "$report" = "velloran-convert: $deck: 幻灯片 3/3 → $output" ] || fail "unexpected report: $report"
[ "$(head -c 4 "$output" | od -An -tx1 | tr -d ' ')" = "d0cf11e0" ] || fail "the output is not a presentation file"
[ ! -e "$stale" ] || fail "the work folder in the cache folder is still there"
[ ! -e "$XDG_CACHE_HOME/velloran/img.lock" ] || fail "the work folder's lock is still there"
for left in "$prefix/bin/img" "$prefix/bin/img.lock"; do
  [ ! -e "$left" ] || fail "written into the read-only prefix: $left"
done

# Root may write the program's folder, as it may write /usr/bin: it still
# keeps its files in its own per-user folders, never beside the program.
# What the job makes it removes again, so the folder's change time tells.
if [ "$(id -u)" = 0 ]; then
  chmod u+w "$prefix/bin"
  before="$(stat -c %z "$prefix/bin")"
  report="$("$convert" -- "$deck" "$home/root.ppt" 2>&1 >/dev/null)" || fail "the conversion by root failed: $report"
  [ "$(stat -c %z "$prefix/bin")" = "$before" ] || fail "root wrote beside the installed program"
  chmod u-w "$prefix/bin"
fi

# A cache folder that cannot hold the work folder is named, with the reason,
# not reported as another conversion's.
blocked="$home/blocked"
echo file >"$blocked"
message="$(XDG_CACHE_HOME="$blocked" "$convert" -- "$deck" "$home/blocked.ppt" 2>&1 >/dev/null)" \
  && fail "converted without a work folder"
case "$message" in
  *另一个转换*) fail "reported as a held lock: $message" ;;
  *"$blocked/velloran/"*) ;;
  *) fail "the folder is not named: $message" ;;
esac
[ ! -e "$home/blocked.ppt" ] || fail "wrote an output without a work folder"
echo "installed program works from a read-only prefix"
