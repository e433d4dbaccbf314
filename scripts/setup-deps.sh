#!/usr/bin/env bash
# The one list of Debian 12 packages Brivel needs to build, test and run, including the optional
# components and the tools the tests use as oracles. Installs only what is missing (needs root or sudo).
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-base-dev-tools
  libwebp-dev libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev zlib1g-dev libqoi-dev
  librsvg2-dev libsdl2-dev
  librsvg2-bin  # rsvg-convert renders the program and toolbar icons while building
  # colour management: Little CMS, and the X11 protocol library that reads the screen's profile
  liblcms2-dev libxcb1-dev
  # the system-call filter of the decode worker
  libseccomp-dev
  # the image plug-ins (each is built only where its library is present)
  libheif-dev libjxl-dev libraw-dev libavif-dev
  libzxing-dev  # the barcode module Barcode.so
  # the video module FFmpegDLL.so (optional: without them video is not offered)
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # tests, benchmarks, fuzzing, tooling
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format clang-tidy
  # run time: image plug-ins of Qt (system decoder), fonts of the overlay, optional outside components
  qt6-image-formats-plugins fonts-liberation libfreeimage3 libavif-bin tesseract-ocr
  # oracles and peers of the tests and benchmarks
  libgif-dev libexif-dev exiv2 libimage-exiftool-perl webp libjpeg-turbo-progs imagemagick gifsicle
  libvips-tools hyperfine jq ffmpeg pngcheck
  libheif-examples libjxl-tools libraw-bin libtiff-dev
  liblcms2-utils icc-profiles-free
  qrencode zint zbar-tools libzbar-dev  # barcode fixtures, a second reader, the benchmark's peer
  # a display for the window tests and screenshots; the other end of the clipboard tests; the
  # tracer that shows external commands start without a shell; a private session bus for the screen
  # saver nudge test
  xvfb xauth xclip strace dbus-daemon
  libxtst-dev  # the real key presses and clicks of the window tests on Xvfb (XTest)
  # Brivel on Wayland: Qt's Wayland platform plug-in; the compositor the Wayland window tests start
  # (headless, and nested in Xvfb for keys) and the other end of their clipboard
  qt6-wayland weston wl-clipboard
  # file associations of the settings editor: the desktop's MIME and desktop-entry databases, and the
  # tools the tests check them with
  shared-mime-info desktop-file-utils xdg-utils libglib2.0-bin
  # the Debian package (cpack -G DEB with dpkg-shlibdeps) and its checks; GNU parallel for the batch
  # recipe of the README and its test
  dpkg-dev file lintian appstream parallel
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup-deps: all packages present"
  exit 0
fi

echo "setup-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
