# Sourced by run.sh and test.sh: installs the Debian packages a step needs,
# only those missing, with sudo when not root. Does nothing when all are there.

TRACKMILL_BUILD_PACKAGES="cmake g++ make pkgconf libgtest-dev libgmock-dev libbenchmark-dev libtag1-dev zlib1g-dev libicu-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libpulse-dev libxcb1-dev libxcb-xtest0-dev fonts-liberation
  qt6-qpa-plugins"
# Real peers and services the tests start: encoders, independent readers,
# the desktop's validators of the installed desktop entry and metainfo,
# a session bus, X server with a window manager, PulseAudio and a player.
TRACKMILL_TEST_PACKAGES="lame twolame python3-mutagen eyed3 kid3-cli mpg123 dbus dbus-daemon xvfb xauth openbox
  pulseaudio pulseaudio-utils audacious mpv mpv-mpris vlc playerctl xdg-utils file x11-utils desktop-file-utils appstream
  fonts-wqy-microhei btrfs-progs"
# xdg-open asks `file` for a file's MIME type when no desktop environment answers.
# btrfs-progs makes the scratch Btrfs image on which tag writes share blocks.
# vlc (its desktop entry, Qt interface and MPRIS module; about 8 MB to fetch
# and 28 MB installed beside the rest, whose Qt 5 and codecs it shares).
# The window needs the Qt runtime (the xcb platform plugin comes with
# libqt6gui6) and its fonts (WenQuanYi Micro Hei, 5 MB, for Chinese,
# Japanese and Korean names and tags; the tests check that the run packages
# cover them); without a display tools/start-window.sh runs it on Xvfb with
# openbox and a session bus of its own.
TRACKMILL_RUN_PACKAGES="libqt6widgets6 libqt6gui6 libqt6dbus6 libpulse0 libtag1v5 libicu72 fonts-liberation fonts-wqy-microhei
  xvfb xauth openbox x11-utils dbus dbus-daemon lame xdg-utils file"

trackmill_ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
}
# Benchmarks only (run by hand): lame and mutagen make the realistic corpus
# (bench/corpus); TagLib, the peer reader, is a build package; pavucontrol
# is the peer of the player panel's benchmark.
TRACKMILL_BENCH_PACKAGES="lame python3-mutagen pavucontrol"
