// CryptoConfig: the passphrase of this build's encrypted data files.
//
// AESHelper derives its AES-256 key from this text (SHA-256 of its UTF-8
// bytes). The data tables shipped with the game and the `vesk` tool's
// default key use the same value, so content prepared by the tool reads in
// the game. A product build can supply its own value without a source edit
// by defining VESK_AES_PASSPHRASE (a string literal) for the compiler; data
// written under one passphrase reads only under the same one.
//
// The passphrase is a secret of the build: never log it, print it or write
// it to a file.
#pragma once

namespace Engine::Framework::BuildConfig {

#if defined(VESK_AES_PASSPHRASE)
inline constexpr const char* kAesPassphrase = VESK_AES_PASSPHRASE;
#else
inline constexpr const char* kAesPassphrase = "Tessel#Vesk@data.2024";
#endif

}  // namespace Engine::Framework::BuildConfig
