# Shared by scripts/run and scripts/test: the packages the project needs, and
# configuring and building it.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  cmake g++ make pkg-config clang libclang-rt-dev ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libreoffice-impress libreoffice-dev libreoffice-dev-common
  libjpeg62-turbo-dev libglib2.0-dev libfontconfig-dev libxcb1-dev shared-mime-info
  googletest libgtest-dev
  fonts-arphic-gbsn00lp fonts-noto-cjk
  fonts-crosextra-carlito fonts-crosextra-caladea "fonts-liberation2|fonts-liberation" fonts-arphic-gkai00mp
  xvfb xauth poppler-utils
  # The desktop the window's tests run it on: a compositor and Qt's plugin
  # for it, a window manager, a session bus and its accessibility bus.
  weston qt6-wayland openbox dbus at-spi2-core
  fp-utils desktop-file-utils xchm qt6-translations-l10n adwaita-icon-theme "qt6-svg-plugins|libqt6svg6"
  # What the tests call that a minimal root lacks: chattr, ps and pgrep,
  # setpriv, and the package's checks (dpkg-shlibdeps, lintian, appstreamcli).
  e2fsprogs procps util-linux lintian appstream dpkg-dev
)

# A name that differs between releases is written "new|old": the first one
# the package lists know is taken.
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

known() {
  [ -n "$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)')" ]
}

# Installs what is missing, and the packages named, which only some scripts
# need; quick when everything is present.
ensure_packages() {
  local missing=()
  local entry alternative
  for entry in "${PACKAGES[@]}" "$@"; do
    local present=""
    for alternative in ${entry//|/ }; do
      installed "$alternative" && present=yes
    done
    [ -n "$present" ] || missing+=("$entry")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  local names=()
  for entry in "${missing[@]}"; do
    local name=""
    for alternative in ${entry//|/ }; do
      if [ -z "$name" ] && known "$alternative"; then
        name="$alternative"
      fi
    done
    [ -n "$name" ] || { echo "No package of these is known here: $entry" >&2; return 1; }
    names+=("$name")
  done
  echo "Installing: ${names[*]}" >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${names[@]}"
}

# build DIR [cmake options...]: configures (once) and builds into DIR. The
# compilers run through ccache, whose cache (in the user's cache folder, or
# VELLORAN_CCACHE_DIR) outlives the build folders, so that a build of a
# clean clone compiles only what changed.
build() {
  local dir="$1"
  shift
  export CCACHE_DIR="${VELLORAN_CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
  # A clone elsewhere compiles the same: paths below the clone count as
  # relative to it.
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
  cmake -S "$ROOT" -B "$dir" -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
