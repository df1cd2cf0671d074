#!/usr/bin/env bash
# Installs the Debian packages a group needs, and only those that are missing:
#   install-deps.sh build   what building and running the program need (make run)
#   install-deps.sh [test]  that and what the tests, benchmarks, fuzzing and formatting need
#   install-deps.sh --list GROUP   prints the group's packages, installs nothing
# As root it runs apt-get; otherwise it uses sudo (asking for the password only
# when a terminal is there to type it); failing both it prints the exact command
# and stops.
set -euo pipefail

# The small sound font is for running too: the built-in synthesizer plays with it.
build_packages=(
  cmake make g++ pkg-config
  libasound2-dev libjack-jackd2-dev libfluidsynth-dev timgm6mb-soundfont
)
test_packages=(
  clang clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  jackd2 jack-tools tmux fluidsynth sox python3-mido midicsv
)

list_only=0
if [ "${1:-}" = "--list" ]; then
  list_only=1
  shift
fi
case "${1:-test}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--list] [build|test]" >&2; exit 1 ;;
esac
if [ "$list_only" -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
  # env, not VAR=value: sudo's policy may refuse to pass variables set on its command line.
  sudo apt-get update -qq
  sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "Cannot install packages without root. Please run, as root:"
  echo "  apt-get update && apt-get install -y ${missing[*]}"
  exit 1
fi
