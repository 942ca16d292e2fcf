# The code-signing key pair: <VESK_SIGNING_KEY_PAIR>.key (PKCS#8 PEM Ed25519
# private key, used by the build to sign the sample code) and
# <VESK_SIGNING_KEY_PAIR>.pub (its PEM public key, compiled into the loader).
# Development and test builds default to the development pair in samples/;
# a release build must name its own.
set(VESK_SIGNING_KEY_PAIR "" CACHE STRING "Code-signing key pair: path without the .key/.pub suffix")
if(VESK_SIGNING_KEY_PAIR STREQUAL "")
  if(VESK_CONFIG STREQUAL "release")
    message(FATAL_ERROR "A release build needs its own code-signing key pair: -DVESK_SIGNING_KEY_PAIR=/path/prefix "
                        "(see samples/signing/README.md)")
  endif()
  set(vesk_signing_pair ${PROJECT_SOURCE_DIR}/samples/signing/development)
  message(STATUS "Code signing: the DEVELOPMENT key pair of samples/signing")
else()
  set(vesk_signing_pair ${VESK_SIGNING_KEY_PAIR})
endif()
set(VESK_SIGNING_PRIVATE_KEY ${vesk_signing_pair}.key)
set(vesk_signing_public_key ${vesk_signing_pair}.pub)
foreach(f ${vesk_signing_public_key} ${VESK_SIGNING_PRIVATE_KEY})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "Code-signing key file ${f} is missing")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vesk_signing_public_key})
file(READ ${vesk_signing_public_key} vesk_public_pem)
string(REGEX REPLACE "-----[A-Z ]+-----" "" vesk_public_b64 "${vesk_public_pem}")
string(REGEX REPLACE "[\r\n\t ]" "" vesk_public_b64 "${vesk_public_b64}")
if(NOT vesk_public_b64 MATCHES "^[A-Za-z0-9+/=]+$")
  message(FATAL_ERROR "${vesk_signing_public_key} is not a PEM public key")
endif()
set(VESK_CODE_SIGNING_PUBLIC_KEY "${vesk_public_b64}")
