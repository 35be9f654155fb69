# Shared by run.sh and test.sh: installs the Debian packages the build needs, then configures and
# builds incrementally into one build folder.
set -euo pipefail

OZMEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OZMEL_BUILD="${OZMEL_BUILD:-$OZMEL_ROOT/build}"

OZMEL_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
    qt6-charts-dev libqt6opengl6-dev
    libbenchmark-dev
    clang-format clang-tidy clang libclang-rt-14-dev
    fonts-dejavu-core fonts-liberation
    desktop-file-utils shared-mime-info man-db dpkg-dev file poppler-utils
    lintian appstream
    qt6-httpserver-dev qt6-websockets-dev libqrencode-dev chromium
    libqt6sql6-sqlite
)

ozmel_install_packages() {
    local missing=()
    local package
    for package in "${OZMEL_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ozmel_build [build options...]: the main build, RelWithDebInfo, into $OZMEL_BUILD.
ozmel_build() {
    ozmel_build_in "$OZMEL_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- "$@"
}

# ozmel_build_in FOLDER [configure options...] [-- build options...]: configures FOLDER when it is new
# (always under CI, which also turns warnings into errors) and builds it incrementally.
ozmel_build_in() {
    local folder="$1"
    shift
    local configure=(-G Ninja)
    [ "${CI:-}" = "true" ] && configure+=(-DOZMEL_WERROR=ON)
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        configure+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    if [ ! -f "$folder/CMakeCache.txt" ] || [ "${CI:-}" = "true" ]; then
        cmake -S "$OZMEL_ROOT" -B "$folder" "${configure[@]}"
    fi
    cmake --build "$folder" "$@"
}
