#!/usr/bin/env bash
# The Debian package: built by the package target, passed by lintian with no
# error or warning, holding what it must (both programs stripped, their
# manual pages compressed and free of groff warnings, the DOS programs, the
# copyright file, diskutils-on-pc with our DOS and its manual page), its
# dependencies found from the binaries and the PCs suggested; unpacked into a
# scratch root, its drvclone runs the demo to its end, and its
# diskutils-on-pc runs the packaged DRVCLONE.COM on QEMU (when installed).
#   package_test.sh BUILD_DIR PACKAGE_FILE_NAME
set -euo pipefail
build=$(realpath "$1")
deb=$build/$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -f "$deb"
cmake --build "$build" --target package >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "the package target failed"; }
[ -f "$deb" ] || fail "no $deb"

lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'root privileges' ||
  true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 ||
  fail "lintian reports errors or warnings"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/drvclone /usr/bin/flpimage /usr/bin/diskutils-on-pc \
            /usr/share/man/man1/drvclone.1.gz /usr/share/man/man1/flpimage.1.gz \
            /usr/share/man/man1/diskutils-on-pc.1.gz \
            /usr/share/diskutils/dos/PCDOS.COM \
            /usr/share/diskutils/dos/DRVCLONE.COM \
            /usr/share/diskutils/dos/FLPIMAGE.COM \
            /usr/share/doc/diskutils/copyright \
            /usr/share/doc/diskutils/changelog.gz; do
  grep -qx "$path" "$work/contents" || fail "$path missing from the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libncursesw6 libpng16-16 zlib1g; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
suggests=$(dpkg-deb -f "$deb" Suggests)
for pc in qemu-system-x86 bochs bochsbios vgabios bochs-term; do
  [[ ", $suggests," == *", $pc,"* ]] || fail "Suggests lacks $pc: $suggests"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for program in drvclone flpimage diskutils-on-pc; do
  readelf -S "$root/usr/bin/$program" | grep -q '\.symtab\|\.debug_' &&
    fail "$program is not stripped"
  warnings=$(zcat "$root/usr/share/man/man1/$program.1.gz" |
             groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$program(1): $warnings"
  zcat "$root/usr/share/man/man1/$program.1.gz" | grep -q '^\.SH EXIT STATUS' ||
    fail "$program(1) has no exit statuses"
  # The long options --help lists and the ones the manual page describes.
  long_options() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
  difference=$(diff <("$root/usr/bin/$program" --help | long_options) \
    <(zcat "$root/usr/share/man/man1/$program.1.gz" | sed 's/\\-/-/g' |
      long_options)) ||
    fail "$program --help and $program(1) name other options (< --help, > manual): $difference"
done
cmp "$root/usr/share/diskutils/dos/DRVCLONE.COM" "$build/dos/DRVCLONE.COM" ||
  fail "DRVCLONE.COM differs from the build's"

cd "$work"
status=0
"$root/usr/bin/drvclone" --demo --keys 'n0{Enter}{Enter}y' \
  --screen screen.txt >/dev/null 2>&1 </dev/null || status=$?
[ "$status" -eq 0 ] || fail "packaged drvclone ended with status $status"
grep -q "Done!" screen.txt || fail "packaged drvclone did not finish its pass"
# The installed on-pc finds our DOS beside the DOS programs, with no source
# tree: a test pass of two small drives on QEMU.
if command -v qemu-system-i386 >/dev/null 2>&1; then
  head -c $((6 * 16 * 63 * 512)) /dev/urandom >hd0.img
  cp hd0.img hd1.img
  mkdir -p c
  status=0
  env -u ON_PC_DOS "$root/usr/bin/diskutils-on-pc" qemu \
    "$root/usr/share/diskutils/dos/DRVCLONE.COM" --hd0 hd0.img:6/16/63 \
    --hd1 hd1.img:6/16/63 --dir c --keys 'y0{Enter}{Enter}' \
    --screen on-pc.txt --timeout 120 >/dev/null 2>on-pc.err || status=$?
  [ "$status" -eq 0 ] ||
    fail "packaged diskutils-on-pc ended with $status: $(cat on-pc.err)"
  grep -q "Done!" on-pc.txt || fail "packaged diskutils-on-pc did not finish the pass"
fi
echo "package ok: $(basename "$deb")"
