# Shared by scripts/run and scripts/test: the packages the project needs, and
# configuring and building it.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  cmake g++ make pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libreoffice-impress libreoffice-dev libreoffice-dev-common
  libjpeg62-turbo-dev libglib2.0-dev libfontconfig-dev shared-mime-info
  googletest libgtest-dev
  fonts-arphic-gbsn00lp fonts-noto-cjk
  fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2 fonts-arphic-gkai00mp
  xvfb xauth poppler-utils
  fp-utils desktop-file-utils xchm qt6-translations-l10n
)

# Installs what is missing; quick when everything is present.
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]: configures (once) and builds into DIR.
build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
