#!/usr/bin/env bash
# The Debian package: built by the package target, passed by lintian with no
# error or warning, holding what it must (both programs stripped, their
# manual pages compressed and free of groff warnings, the DOS programs, the
# copyright file), its dependencies found from the binaries; unpacked into a
# scratch root, its drvclone runs the demo to its end.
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
for path in /usr/bin/drvclone /usr/bin/flpimage \
            /usr/share/man/man1/drvclone.1.gz /usr/share/man/man1/flpimage.1.gz \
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

root=$work/root
dpkg-deb -x "$deb" "$root"
for program in drvclone flpimage; do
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
echo "package ok: $(basename "$deb")"
