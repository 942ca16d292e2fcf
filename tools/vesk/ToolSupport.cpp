#include "tools/vesk/ToolSupport.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "framework/data/AESHelper.h"
#include "framework/data/FileUtils.h"
#include "framework/platform/CryptoConfig.h"

namespace vesk::tool {

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (!Engine::Framework::FileUtils::WriteFileAtomically(path, bytes)) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadSecretFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    const std::string secret =
        Engine::Framework::FileUtils::WithoutTrailingLineBreak({bytes.begin(), bytes.end()});
    if (secret.empty()) {
        throw std::runtime_error("the secret file " + path + " is empty");
    }
    return secret;
}

std::string ResolveAesPassphrase(const std::string& keyFile) {
    if (!keyFile.empty()) {
        return ReadSecretFile(keyFile);
    }
    if (const char* env = std::getenv("VESK_AES_KEY"); env != nullptr && *env != '\0') {
        return env;
    }
    return Engine::Framework::BuildConfig::kAesPassphrase;
}

void AddKeyFileOption(CLI::App& command, std::string& keyFile) {
    command.add_option(
        "--key-file", keyFile,
        "File holding the AES passphrase (default: $VESK_AES_KEY, else the build's passphrase)");
}

void AddCipherCommands(CLI::App& app, int& exitCode, const std::string& name,
                       const std::string& description,
                       std::function<int(const CipherArgs&, bool encrypt)> run) {
    CLI::App* group = app.add_subcommand(name, description);
    group->require_subcommand(1);
    auto args = std::make_shared<CipherArgs>();
    for (const bool encrypt : {true, false}) {
        const std::string verb = encrypt ? "encrypt" : "decrypt";
        CLI::App* command =
            group->add_subcommand(verb, encrypt ? "Encrypt IN into OUT" : "Decrypt IN into OUT");
        command->add_option("IN", args->in, "Input file")->required();
        command->add_option("OUT", args->out, "Output file")->required();
        AddKeyFileOption(*command, args->keyFile);
        command->callback([args, run, encrypt, what = name + " " + verb, &exitCode] {
            RunReporting(what, exitCode, [&] { return run(*args, encrypt); });
        });
    }
}

void SetAesKeyFrom(const CipherArgs& args) {
    Engine::Framework::AESHelper::Instance().SetKey(ResolveAesPassphrase(args.keyFile));
}

std::vector<std::uint8_t> DecryptOrExplain(std::span<const std::uint8_t> input,
                                           const std::string& what) {
    try {
        return Engine::Framework::AESHelper::Instance().DecryptBytes(input);
    } catch (const Engine::Framework::AESHelper::Error& e) {
        throw std::runtime_error(what +
                                 ": cannot decrypt (wrong key or damaged file): " + e.what());
    }
}

void RunReporting(const std::string& what, int& exitCode, const std::function<int()>& body) {
    try {
        exitCode = body();
    } catch (const std::exception& e) {
        std::cerr << "vesk " << what << ": " << e.what() << "\n";
        exitCode = 1;
    }
}

}  // namespace vesk::tool
