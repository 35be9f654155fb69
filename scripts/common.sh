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
    fonts-dejavu-core fonts-liberation
    desktop-file-utils shared-mime-info man-db dpkg-dev file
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

ozmel_build() {
    local configure=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [ "${CI:-}" = "true" ] && configure+=(-DOZMEL_WERROR=ON)
    if [ ! -f "$OZMEL_BUILD/CMakeCache.txt" ] || [ "${CI:-}" = "true" ]; then
        cmake -S "$OZMEL_ROOT" -B "$OZMEL_BUILD" "${configure[@]}"
    fi
    cmake --build "$OZMEL_BUILD" "$@"
}
