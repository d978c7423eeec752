#!/usr/bin/env bash
# Authenticode-signs one Windows program with osslsigncode (SHA-256):
#   sign.sh <in> <out>        (<out> may be <in>)
# Settings come from the environment that cmake/signing.cmake sets up. The
# password or PIN is read by osslsigncode from SIGN_PASSWORD_FILE, or from its
# standard input when the build's environment holds FENDRAKE_SIGN_PASSWORD, so
# that it never appears on a command line or in the build's log.
set -euo pipefail
in=$1 out=$2

args=(sign -h sha256)
if [ -n "${SIGN_PKCS12:-}" ]; then
    args+=(-pkcs12 "$SIGN_PKCS12")
else
    args+=(-pkcs11module "$SIGN_PKCS11_MODULE" -key "$SIGN_PKCS11_KEY")
    if [[ $SIGN_PKCS11_CERT == pkcs11:* ]]; then
        args+=(-pkcs11cert "$SIGN_PKCS11_CERT")
    else
        args+=(-certs "$SIGN_PKCS11_CERT")
    fi
fi
[ -z "${SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$SIGN_TIMESTAMP_URL")

# Written into a fresh folder beside the output and moved into place: a failed
# signing leaves no half-signed file behind, and <out> may be <in>.
work=$(mktemp -d "$out.signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
tmp=$work/signed log=$work/log
sign() { "$OSSLSIGNCODE" "${args[@]}" "$@" -in "$in" -out "$tmp" >"$log" 2>&1; }
if [ -n "${SIGN_PASSWORD_FILE:-}" ]; then
    sign -readpass "$SIGN_PASSWORD_FILE" </dev/null || failed=1
elif [ -n "${FENDRAKE_SIGN_PASSWORD+set}" ]; then
    printf '%s' "$FENDRAKE_SIGN_PASSWORD" | sign -readpass /dev/stdin || failed=1
else
    sign </dev/null || failed=1
fi
if [ -n "${failed:-}" ]; then
    echo "Signing $(basename "$in") failed:" >&2
    cat "$log" >&2
    exit 1
fi
chmod --reference="$in" "$tmp"
mv -f "$tmp" "$out"
