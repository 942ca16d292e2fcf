// LuaChunks: hostile and signed Lua inputs built inside the tests.
//
// CompileToBinaryChunk runs the real Lua compiler (a separate state, not the
// sandbox) and dumps the function, so the refusal of binary chunks is tested
// against genuine bytecode rather than a fake header. SignWithKey signs with
// a PEM key file through the framework's signer; DevelopmentKeyPath is the
// development key pair's private key.
#pragma once

#include <string>
#include <string_view>

namespace vesk::test {

// The binary chunk of `source`; throws std::runtime_error when it does not compile.
std::string CompileToBinaryChunk(std::string_view source);
// The private key (PKCS#8 PEM) of the development key pair the test build trusts.
std::string DevelopmentKeyPath();
// A fresh Ed25519 private key (PKCS#8 PEM), made by the openssl tool.
std::string MakeOtherKeyPem();
// The raw signature of `data` under the PEM key text; throws on failure.
std::string SignWithKey(std::string_view keyPem, std::string_view data);
// The signature file text of code `data` signed for `version`; throws on failure.
std::string SignCodeWithKey(std::string_view keyPem, std::string_view version,
                            std::string_view data);

}  // namespace vesk::test
