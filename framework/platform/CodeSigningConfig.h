// CodeSigningConfig: the public half of this build's code-signing key pair.
//
// Downloadable game code and its libraries run only when their detached
// Ed25519 signature verifies against this key. The build setting
// VESK_SIGNING_KEY_PAIR names the pair (cmake/CodeSigning.cmake); the
// configure step passes the public key here as the Base64 text of its DER
// SubjectPublicKeyInfo. Development and test builds default to the
// development pair in samples/signing; a release configure without a pair
// fails, so no release can trust the development key by accident.
#pragma once

namespace Engine::Framework::BuildConfig {

#if defined(VESK_CODE_SIGNING_PUBLIC_KEY)
inline constexpr const char* kCodeSigningPublicKey = VESK_CODE_SIGNING_PUBLIC_KEY;
#else
#error "VESK_CODE_SIGNING_PUBLIC_KEY is not set: configure with VESK_SIGNING_KEY_PAIR"
#endif

}  // namespace Engine::Framework::BuildConfig
