#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks it: the control fields, the files a
# desktop needs, the desktop entries, MIME types and metainfo with their own validators, and the
# programs run from the unpacked package. lintian runs too where it is installed; its errors fail the
# check, its warnings are printed.
#
#   bash scripts/check-package.sh [BUILD_DIR]     (default: build)
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$build/bin/Brivel" --version | sed -n 's/^Brivel //p')
[ -n "$version" ] || fail "Brivel --version gave no version"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/out/brivel_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no brivel_${version}_amd64.deb"; }

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brivel ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), the programs say $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = graphics ] || fail "Section is $(field Section)"
depends=$(field Depends)
# Computed by dpkg-shlibdeps from the binaries: the libraries the programs link, with versions (and
# librsvg, which the viewer opens only for a drawing, named by the build).
for library in libqt6widgets6 libqt6gui6 libqt6core6 libwebp7 libjpeg62-turbo libpng16-16 librsvg2-2 libc6; do
  grep -Eq "(^|, )$library( \(>= [^)]+\))?(,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q '(>= ' <<<"$depends" || fail "Depends carries no versions: $depends"

# The files.
dpkg-deb -c "$deb" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' >"$work/contents"
expect() { grep -qxF -- "$1" "$work/contents" || fail "the package lacks $1"; }
for program in Brivel BrivelSettings BrivelConvert; do
  expect "./usr/lib/brivel/$program"
  expect "./usr/bin/$program -> ../lib/brivel/$program"
  expect "./usr/share/man/man1/$program.1.gz"
done
for entry in brivel brivel-settings brivel-convert; do expect "./usr/share/applications/$entry.desktop"; done
expect ./usr/share/icons/hicolor/scalable/apps/brivel.svg
for size in 16 22 24 32 48 64 128 256; do expect "./usr/share/icons/hicolor/${size}x${size}/apps/brivel.png"; done
expect ./usr/share/mime/packages/brivel.xml
expect ./usr/share/thumbnailers/brivel.thumbnailer
expect ./usr/share/doc/brivel/README.md
expect ./usr/share/doc/brivel/copyright
expect ./usr/share/doc/brivel/changelog.gz
grep -q '^./usr/share/metainfo/.*\.metainfo\.xml$' "$work/contents" || fail "the package lacks the metainfo"
grep -q '^./usr/lib/brivel/plugins/.*\.so$' "$work/contents" || fail "the package holds no image plug-ins"
if grep -Eq '^\./(usr/local|home|root|tmp|work)' "$work/contents"; then fail "files outside /usr"; fi

# Unpacked into a scratch root: the validators, then the programs themselves.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for entry in "$root"/usr/share/applications/*.desktop; do desktop-file-validate "$entry" || fail "invalid $entry"; done
grep -qx 'Categories=Settings;Qt;' "$root/usr/share/applications/brivel-settings.desktop" || fail "settings categories"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli rejects the metainfo"; }
grep -q "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml || fail "the metainfo names another version"
mkdir -p "$work/mime/packages"
cp "$root/usr/share/mime/packages/brivel.xml" "$work/mime/packages/"
XDG_DATA_DIRS="$work:/usr/share" update-mime-database "$work/mime" 2>"$work/mime.log" && ! grep -q . "$work/mime.log" ||
  { cat "$work/mime.log" >&2; fail "update-mime-database rejects the MIME package"; }
for type in image/qoi image/x-brivel-bgra text/x-brivel-image-list; do
  grep -qx "$type" "$work/mime/types" || fail "$type is not a MIME type"
done
zcat "$root/usr/share/man/man1/Brivel.1.gz" | grep -q "Brivel $version" || fail "the man page names another version"

viewer="$root/usr/bin/Brivel"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$viewer" --version | head -n 1)" = "Brivel $version" ] || fail "the installed Brivel --version"
/usr/bin/convert -size 30x20 gradient:red-blue "$work/in.png"
env -u DISPLAY -u WAYLAND_DISPLAY "$viewer" -convert "$work/in.png" "$work/out.webp" || fail "the installed Brivel -convert"
[ "$(identify -format '%m %wx%h' "$work/out.webp")" = "WEBP 30x20" ] || fail "the conversion's output"
env -u DISPLAY -u WAYLAND_DISPLAY "$viewer" -thumbnail 10 "$work/out.webp" "$work/thumb.png" || fail "the installed Brivel -thumbnail"
[ "$(identify -format '%m %wx%h' "$work/thumb.png")" = "PNG 10x7" ] || fail "the thumbnail's size"
# The thumbnailer entry as a file manager reads it: TryExec names a program on PATH, Exec with %s, %i
# and %o filled in writes the thumbnail, and every MIME type it offers is one the system knows.
entry="$root/usr/share/thumbnailers/brivel.thumbnailer"
[ "$(sed -n 's/^TryExec=//p' "$entry")" = Brivel ] || fail "the thumbnailer's TryExec"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
env -u DISPLAY -u WAYLAND_DISPLAY "$viewer" -convert "$work/in.png" "$work/in.qoi" || fail "making a QOI file"
read -r -a command <<<"$exec_line"
for i in "${!command[@]}"; do
  case "${command[$i]}" in
    %s) command[$i]=16 ;; %i) command[$i]="$work/in.qoi" ;; %o) command[$i]="$work/qoi-thumb.png" ;;
  esac
done
[ "${command[0]}" = Brivel ] || fail "the thumbnailer runs ${command[0]}"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/Brivel" "${command[@]:1}" || fail "the thumbnailer's Exec line"
[ "$(identify -format '%m %wx%h' "$work/qoi-thumb.png")" = "PNG 16x11" ] || fail "the QOI thumbnail's size"
IFS=';' read -r -a offered <<<"$(sed -n 's/^MimeType=//p' "$entry")"
for type in "${offered[@]}"; do
  grep -qx "$type" /usr/share/mime/types "$work/mime/types" || fail "the thumbnailer offers $type, which nobody defines"
done

for program in BrivelSettings BrivelConvert; do
  env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --help | grep -q "^Usage:" || fail "$program --help"
done

if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  if grep -q '^E: ' "$work/lintian.log"; then fail "lintian reports errors"; fi
else
  echo "check-package: lintian is not installed; skipped"
fi
echo "check-package: $(basename "$deb") is complete ($(du -k "$deb" | cut -f1) KiB)"
