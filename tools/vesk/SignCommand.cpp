// vesk sign --signing-key KEY --version VERSION FILE...: writes FILE.sig
// beside each file, the Ed25519 signature of the version and the file's bytes
// (CodeSignature::SignCode, docs/formats.md), with the PKCS#8 PEM private key
// KEY. The loader runs code only when its .sig verifies against the build's
// public key and its version is not older than code that has already run.
// Every file is checked readable before any signature is written.
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/data/CodeSignature.h"
#include "framework/data/GameVersion.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

struct SignArgs {
    std::string keyFile;
    std::string version;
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
        auto signature = Engine::Framework::CodeSignature::SignCode(
            key, args.version, AsText(ValueOrThrow(ReadWholeFile(file))), &error);
        if (!signature) {
            throw std::runtime_error((Engine::Framework::GameVersion::IsCanonical(args.version)
                                          ? args.keyFile + ": "
                                          : "--version: ") +
                                     error);
        }
        signatures.push_back(std::move(*signature));
    }
    for (std::size_t i = 0; i < args.files.size(); ++i) {
        const std::string& signature = signatures[i];
        ThrowIfFailed(WriteWholeFile(args.files[i] + ".sig", std::string_view(signature)));
        std::cout << "signed " << args.files[i] << " as " << args.version << " -> " << args.files[i]
                  << ".sig\n";
    }
    return 0;
}

}  // namespace

void RegisterSignCommand(CLI::App& app, int& exitCode) {
    auto args = std::make_shared<SignArgs>();
    CLI::App* sign = app.add_subcommand(
        "sign",
        "Write FILE.sig, the Ed25519 signature of each FILE and its game-code version, for the "
        "code loader");
    sign->add_option("--signing-key", args->keyFile, "Ed25519 private key, PKCS#8 PEM")->required();
    sign->add_option("--version", args->version,
                     "Game-code version the files are signed for (such as 1.0.3); the loader "
                     "refuses code older than code that has run")
        ->required();
    sign->add_option("FILE", args->files, "Files to sign")->required();
    sign->callback(
        [args, &exitCode] { RunReporting("sign", exitCode, [&] { return Sign(*args); }); });
}

}  // namespace vesk::tool
