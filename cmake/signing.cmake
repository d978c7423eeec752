# Optional Authenticode signing of what the Windows build ships: the demo
# package (before the program carries it) and "Fendrake Setup.exe" (after
# the package is in it), with osslsigncode, SHA-256. Off unless a certificate
# is given:
#   FENDRAKE_SIGN_PKCS12          a PKCS#12 file with the certificate and key, or
#   FENDRAKE_SIGN_PKCS11_MODULE   a PKCS#11 module, with FENDRAKE_SIGN_PKCS11_CERT
#                                 (a pkcs11: URI or a certificate file) and
#                                 FENDRAKE_SIGN_PKCS11_KEY (a pkcs11: URI)
#   FENDRAKE_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamp server (optional)
# The password (or the token's PIN) never passes through CMake or a command
# line: FENDRAKE_SIGN_PASSWORD_FILE names a file holding it, or the build's
# environment holds it in FENDRAKE_SIGN_PASSWORD.
# Gives FENDRAKE_SIGN_COMMAND (run as: ${FENDRAKE_SIGN_COMMAND} <in> <out>) and
# FENDRAKE_SIGNING (ON or OFF).
set(FENDRAKE_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file to sign the Windows outputs with")
set(FENDRAKE_SIGN_PKCS11_MODULE "" CACHE FILEPATH "PKCS#11 module of the signing token")
set(FENDRAKE_SIGN_PKCS11_CERT "" CACHE STRING "The token's certificate (pkcs11: URI or file)")
set(FENDRAKE_SIGN_PKCS11_KEY "" CACHE STRING "The token's key (pkcs11: URI)")
set(FENDRAKE_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File holding the PKCS#12 password or token PIN (else $FENDRAKE_SIGN_PASSWORD at build time)")
set(FENDRAKE_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signatures")

if(NOT FENDRAKE_SIGN_PKCS12 AND NOT FENDRAKE_SIGN_PKCS11_MODULE)
  set(FENDRAKE_SIGNING OFF)
  set(FENDRAKE_SIGN_COMMAND "")
  message(NOTICE "Not signing: no code-signing certificate given "
                 "(FENDRAKE_SIGN_PKCS12 or FENDRAKE_SIGN_PKCS11_MODULE)")
  return()
endif()

find_program(FENDRAKE_OSSLSIGNCODE osslsigncode NO_CMAKE_FIND_ROOT_PATH)
if(NOT FENDRAKE_OSSLSIGNCODE)
  message(FATAL_ERROR "Signing needs osslsigncode: install it")
endif()
if(FENDRAKE_SIGN_PKCS12 AND NOT EXISTS "${FENDRAKE_SIGN_PKCS12}")
  message(FATAL_ERROR "No PKCS#12 file at '${FENDRAKE_SIGN_PKCS12}'")
endif()
if(FENDRAKE_SIGN_PKCS11_MODULE AND NOT (FENDRAKE_SIGN_PKCS11_CERT AND FENDRAKE_SIGN_PKCS11_KEY))
  message(FATAL_ERROR "A PKCS#11 token needs FENDRAKE_SIGN_PKCS11_CERT and FENDRAKE_SIGN_PKCS11_KEY")
endif()
set(FENDRAKE_SIGNING ON)
set(FENDRAKE_SIGN_COMMAND ${CMAKE_COMMAND} -E env
  "OSSLSIGNCODE=${FENDRAKE_OSSLSIGNCODE}"
  "SIGN_PKCS12=${FENDRAKE_SIGN_PKCS12}"
  "SIGN_PKCS11_MODULE=${FENDRAKE_SIGN_PKCS11_MODULE}"
  "SIGN_PKCS11_CERT=${FENDRAKE_SIGN_PKCS11_CERT}"
  "SIGN_PKCS11_KEY=${FENDRAKE_SIGN_PKCS11_KEY}"
  "SIGN_PASSWORD_FILE=${FENDRAKE_SIGN_PASSWORD_FILE}"
  "SIGN_TIMESTAMP_URL=${FENDRAKE_SIGN_TIMESTAMP_URL}"
  bash ${CMAKE_CURRENT_LIST_DIR}/sign.sh)
message(STATUS "Signing the demo package and Fendrake Setup.exe (SHA-256)")
