#!/usr/bin/env bash
# Builds the Debian package as `make package` does and checks it:
#   package_test.sh SOURCE_DIR BUILD_DIR CMAKE CPACK
# lintian must report nothing at all (no error, warning or information tag); the package must
# hold the program for /usr with its manual pages and documentation, and name the run-time
# packages that dpkg-shlibdeps cannot find.
set -euo pipefail
src=$1 build=$2 cmake=$3 cpack=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Half the processors: the rest of the suite runs beside it.
jobs=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))
"$cmake" --preset package -S "$src" -B "$build" >/dev/null
"$cmake" --build "$build" -j "$jobs" >/dev/null
rm -f "$build"/kalnor_*.deb
(cd "$build" && "$cpack" -G DEB >/dev/null)
deb=$(ls "$build"/kalnor_*.deb)
echo "package: $deb"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/kalnor ./usr/share/kalnor/kalnor.html \
    ./usr/share/man/man1/kalnor.1.gz ./usr/share/man/ja/man1/kalnor.1.gz \
    ./usr/share/doc/kalnor/copyright ./usr/share/doc/kalnor/changelog.gz \
    ./usr/share/applications/io.github.kalnor.kalnor.desktop; do
    grep -qxF "$path" <<<"$contents" || fail "$path is not in the package"
done
if grep -q '^\./usr/local' <<<"$contents"; then fail "the package holds files in /usr/local"; fi
depends=$(dpkg-deb -f "$deb" Depends)
# The SVG plug-ins' package is the one that holds them on this release.
svg=$(dpkg-query -S '*/qt6/plugins/iconengines/libqsvgicon.so' | cut -d: -f1)
for p in qt6-translations-l10n qt6-qpa-plugins "$svg" fonts-ipafont-gothic; do
    grep -qw "$p" <<<"$depends" || fail "Depends does not name $p: $depends"
done
# Native Wayland (a session without XWayland, or QT_QPA_PLATFORM=wayland) needs Qt's Wayland
# plug-in, which an X11 desktop can do without.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qw qt6-wayland <<<"$recommends" || fail "Recommends does not name qt6-wayland: $recommends"

# As root lintian says on every run that it would rather not be; that line is no finding.
status=0
report=$(lintian --display-info --fail-on error,warning,info "$deb" 2>&1) || status=$?
report=$(grep -v 'running with root privileges is not recommended' <<<"$report" || true)
if [ -n "$report" ] || [ "$status" -ne 0 ]; then
    echo "$report"
    fail "lintian reported the above (exit $status)"
fi
echo "lintian: no tag"
