// vesk aes encrypt|decrypt IN OUT: the game's encrypted form (AES-256-CBC,
// key = SHA-256 of the passphrase, zero IV, PKCS#7, Base64 text). The
// passphrase comes from --key-file or VESK_AES_KEY, never the command line.
#include <memory>
#include <stdexcept>

#include "framework/data/AESHelper.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

using Engine::Framework::AESHelper;

struct AesArgs {
    std::string in;
    std::string out;
    std::string keyFile;
};

int Run(const AesArgs& args, bool encrypt) {
    AESHelper& aes = AESHelper::Instance();
    aes.SetKey(ResolveAesPassphrase(args.keyFile));
    const std::vector<std::uint8_t> input = ReadWholeFile(args.in);
    std::vector<std::uint8_t> output;
    if (encrypt) {
        output = aes.EncryptBytes(input);
    } else {
        try {
            output = aes.DecryptBytes(input);
        } catch (const AESHelper::Error& e) {
            throw std::runtime_error(args.in + ": cannot decrypt (wrong key or damaged file): " + e.what());
        }
    }
    WriteWholeFile(args.out, output);
    return 0;
}

void AddArgs(CLI::App& command, AesArgs& args) {
    command.add_option("IN", args.in, "Input file")->required();
    command.add_option("OUT", args.out, "Output file")->required();
    AddKeyFileOption(command, args.keyFile);
}

}  // namespace

void RegisterAesCommand(CLI::App& app, int& exitCode) {
    CLI::App* aes = app.add_subcommand("aes", "Encrypt or decrypt files in the game's AES text form");
    aes->require_subcommand(1);
    auto args = std::make_shared<AesArgs>();
    CLI::App* encrypt = aes->add_subcommand("encrypt", "Encrypt IN into OUT (Base64 text)");
    AddArgs(*encrypt, *args);
    encrypt->callback([args, &exitCode] { RunReporting("aes encrypt", exitCode, [&] { return Run(*args, true); }); });
    CLI::App* decrypt = aes->add_subcommand("decrypt", "Decrypt IN (Base64 text) into OUT");
    AddArgs(*decrypt, *args);
    decrypt->callback([args, &exitCode] { RunReporting("aes decrypt", exitCode, [&] { return Run(*args, false); }); });
}

}  // namespace vesk::tool
