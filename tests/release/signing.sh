#!/usr/bin/env bash
# Signing with a throw-away code-signing certificate made here with OpenSSL:
#   signing.sh
# 1. The unsigned second build said once that it signs nothing, and its
#    outputs carry no signature.
# 2. cmake/sign.sh alone: the password from the environment signs; a wrong
#    one fails without showing it and leaves no file behind.
# 3. The second build configured to sign with a PKCS#12 file and a password
#    file: the package and Fendrake Setup.exe verify against the certificate
#    as trust anchor (and not against the system's roots), the program carries
#    the signed package, no command of the build shows the password, and one
#    byte changed in the carried package breaks the program's signature.
# The signed build stays for the Wine tier's install of it.
# Settings from CTest's environment: SOURCE, WORK (the second build's folder,
# see second_build.sh), VERSION, OSSLSIGNCODE.
set -euo pipefail
for v in SOURCE WORK VERSION OSSLSIGNCODE; do
    [ -n "${!v:-}" ] || {
        echo "$v is not set" >&2
        exit 2
    }
done
build=$WORK/source/build/windows
setup="$build/src/Fendrake Setup.exe"
package="$build/package/Fendrake-Tweaks-$VERSION-Setup.exe"
product="$build/package/product/Fendrake Tweaks.exe"
keys=$WORK/keys
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
verify() { "$OSSLSIGNCODE" verify -CAfile "$keys/cert.pem" -in "$1" >"$WORK/verify.log" 2>&1; }

echo "== 1. No certificate: nothing signed, said once"
[ "$(grep -c 'Not signing' "$WORK/configure.log")" = 1 ] ||
    fail "the unsigned build did not say once that it signs nothing"
for file in "$setup" "$package"; do
    ! "$OSSLSIGNCODE" verify -in "$file" >"$WORK/verify.log" 2>&1 &&
        grep -q 'No signature found' "$WORK/verify.log" || fail "$file carries a signature"
done

echo "== A throw-away certificate"
rm -rf "$keys"
mkdir -m 700 "$keys"
openssl req -x509 -newkey rsa:3072 -sha256 -days 2 -nodes -subj "/CN=Fendrake test signing" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$keys/key.pem" -out "$keys/cert.pem" 2>/dev/null
(umask 077 && openssl rand -hex 16 >"$keys/password")
password=$(cat "$keys/password")
openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" -out "$keys/sign.p12" \
    -passout "file:$keys/password"

echo "== 2. sign.sh: the password from the environment; a wrong one"
sign_env=(env "OSSLSIGNCODE=$OSSLSIGNCODE" "SIGN_PKCS12=$keys/sign.p12")
FENDRAKE_SIGN_PASSWORD=$password "${sign_env[@]}" bash "$SOURCE/cmake/sign.sh" \
    "$product" "$WORK/product-signed.exe" || fail "signing with the password from the environment"
verify "$WORK/product-signed.exe" || fail "the product signed by sign.sh does not verify: $(cat "$WORK/verify.log")"
wrong=wrong-$password
if FENDRAKE_SIGN_PASSWORD=$wrong "${sign_env[@]}" bash "$SOURCE/cmake/sign.sh" \
    "$product" "$WORK/product-wrong.exe" >"$WORK/wrong.log" 2>&1; then
    fail "a wrong password signed"
fi
! grep -qF -e "$wrong" -e "$password" "$WORK/wrong.log" || fail "the failed signing showed the password"
[ -z "$(ls "$WORK" | grep product-wrong)" ] || fail "a failed signing left a file: $(ls "$WORK")"

echo "== 3. The build signs"
cd "$WORK/source"
cmake --preset windows -DFENDRAKE_SIGN_PKCS12="$keys/sign.p12" \
    -DFENDRAKE_SIGN_PASSWORD_FILE="$keys/password" >"$WORK/configure-signed.log" 2>&1 || {
    cat "$WORK/configure-signed.log"
    fail "configuring the signed build"
}
! grep -q 'Not signing' "$WORK/configure-signed.log" || fail "the signing build says it signs nothing"
env -u FENDRAKE_SIGN_PASSWORD CCACHE_DISABLE=1 cmake --build --preset windows --verbose \
    --target fendrake_setup demo_package >"$WORK/build-signed.log" 2>&1 || {
    tail -n 40 "$WORK/build-signed.log"
    fail "the signed build"
}
! grep -qF "$password" "$WORK/build-signed.log" "$build/CMakeCache.txt" "$build/build.ninja" ||
    fail "the password is in the build's log or files"

for file in "$package" "$setup"; do
    verify "$file" || fail "$(basename "$file") does not verify: $(cat "$WORK/verify.log")"
    grep -q '^Message digest algorithm *: SHA256' "$WORK/verify.log" || fail "$(basename "$file") is not signed with SHA-256"
    ! "$OSSLSIGNCODE" verify -in "$file" >/dev/null 2>&1 ||
        fail "$(basename "$file") verifies against the system's roots too"
done
echo "both verify against the throw-away certificate"

# Where the package lies in the program: a stretch from its middle holding
# no NUL or newline is looked up with grep, then the whole package compared.
bytes_at() { dd if="$1" bs=1 skip="$2" count="$3" status=none; } # file, offset, count
size=$(stat -c %s "$package")
at=$((size / 2))
while [ "$(bytes_at "$package" $at 24 | tr -d '\0\n' | wc -c)" != 24 ]; do
    at=$((at + 1))
done
needle=$(bytes_at "$package" $at 24)
found=$(LC_ALL=C grep -obUaF -- "$needle" "$setup" | cut -d: -f1 || true)
[ -n "$found" ] && [ "$(wc -l <<<"$found")" = 1 ] || fail "the signed package is not inside the program once"
start=$((found - at))
cmp -s -n "$size" -i "$start:0" "$setup" "$package" || fail "the program does not carry the signed package"
echo "the program carries the signed package at offset $start"

cp "$setup" "$WORK/tampered.exe"
flip=$((start + size / 3))
old=$(bytes_at "$setup" $flip 1 | od -An -tu1 | tr -d ' ')
printf "\\$(printf '%03o' $(((old + 1) % 256)))" |
    dd of="$WORK/tampered.exe" bs=1 seek="$flip" conv=notrunc status=none
[ "$(cmp -l "$setup" "$WORK/tampered.exe" | wc -l)" = 1 ] || fail "the copy differs in other than one byte"
if verify "$WORK/tampered.exe"; then
    fail "a changed byte in the carried package still verifies"
fi
echo "one changed byte at offset $flip (in the carried package): verification fails"
