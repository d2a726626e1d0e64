#!/usr/bin/env bash
# The packages are the same bytes however often they are made, and signed when a certificate is
# given: a throwaway certificate made here signs two packagings of one build, a second apart.
#   reproducible_test.sh BUILD
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=kalnor-$version-win64
work=$(mktemp -d "${TMPDIR:-/tmp}/kalnor-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() { # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# A self-made code-signing certificate and its key, in a PKCS#12 file with a password.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=kalnor test signing" \
  -addext keyUsage=digitalSignature -addext extendedKeyUsage=codeSigning \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/sign.p12" \
  -passout pass:throwaway
export KALNOR_SIGN_PKCS12=$work/sign.p12 KALNOR_SIGN_PASSWORD=throwaway
unset KALNOR_SIGN_TIMESTAMP_URL

for run in 1 2; do
  "$root/scripts/windows-package" "$build" "$work/$run" >/dev/null ||
    { echo "FAIL packaging run $run"; exit 1; }
  sleep 1
done
for f in "$name.zip" "$name-setup.exe" SHA256SUMS package/uninstall.exe; do
  check "$f is the same bytes both times" cmp "$work/1/$f" "$work/2/$f"
done
check "SHA256SUMS holds the zip's and the installer's sums" \
  bash -c 'cd "$0" && sha256sum --quiet -c SHA256SUMS && [ "$(wc -l < SHA256SUMS)" -eq 2 ]' "$work/1"

unzip -q -d "$work/unzipped" "$work/1/$name.zip" "$name/kalnor.exe"
verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" > "$work/verify.txt" 2>&1; }
check "kalnor.exe in the zip is signed" verify "$work/unzipped/$name/kalnor.exe"
check "the installer is signed" verify "$work/1/$name-setup.exe"
check "the uninstaller it writes is signed" verify "$work/1/package/uninstall.exe"
# The check sees a signature that does not match: one byte of the installer changed.
cp "$work/1/$name-setup.exe" "$work/changed.exe"
printf 'X' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
unsigned() { ! verify "$1"; }
check "a changed installer fails the check" unsigned "$work/changed.exe"

echo "$failures failed"
[ "$failures" -eq 0 ]
