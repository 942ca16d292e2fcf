// vesk sign --signing-key KEY FILE...: writes FILE.sig beside each file, the
// raw 64-byte Ed25519 signature of its bytes, with the PKCS#8 PEM private key
// KEY. The loader runs downloaded code only when its .sig verifies against
// the build's public key. Every file is checked readable before any
// signature is written.
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/data/CodeSignature.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

struct SignArgs {
    std::string keyFile;
    std::vector<std::string> files;
};

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

int Sign(const SignArgs& args) {
    const std::string key = AsText(ValueOrThrow(ReadWholeFile(args.keyFile)));
    std::vector<std::string> signatures;
    for (const std::string& file : args.files) {
        std::string error;
        auto signature =
            Engine::Framework::CodeSignature::Sign(key, AsText(ValueOrThrow(ReadWholeFile(file))), &error);
        if (!signature) {
            throw std::runtime_error(args.keyFile + ": " + error);
        }
        signatures.push_back(std::move(*signature));
    }
    for (std::size_t i = 0; i < args.files.size(); ++i) {
        const std::string& signature = signatures[i];
        ThrowIfFailed(WriteWholeFile(args.files[i] + ".sig", std::string_view(signature)));
        std::cout << "signed " << args.files[i] << " -> " << args.files[i] << ".sig\n";
    }
    return 0;
}

}  // namespace

void RegisterSignCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<SignArgs>();
    CLI::App* sign = app.add_subcommand(
        "sign", "Write FILE.sig, the raw Ed25519 signature of each FILE, for the code loader");
    sign->add_option("--signing-key", args->keyFile, "Ed25519 private key, PKCS#8 PEM")->required();
    sign->add_option("FILE", args->files, "Files to sign")->required();
    sign->callback(
        [args, &exitCode] { RunReporting("sign", exitCode, [&] { return Sign(*args); }); });
}

}  // namespace vesk::tool
