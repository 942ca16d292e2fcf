// vesk aes encrypt|decrypt IN OUT: the game's encrypted form (AES-256-CBC,
// key = SHA-256 of the passphrase, zero IV, PKCS#7, Base64 text). The
// passphrase comes from --key-file or VESK_AES_KEY, never the command line.
#include "framework/data/AESHelper.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

int Run(const CipherArgs& args, bool encrypt) {
    SetAesKeyFrom(args);
    const std::vector<std::uint8_t> input = ValueOrThrow(ReadWholeFile(args.in));
    ThrowIfFailed(WriteWholeFile(
        args.out, encrypt ? Engine::Framework::AESHelper::Instance().EncryptBytes(input)
                          : DecryptOrExplain(input, args.in)));
    return 0;
}

}  // namespace

void RegisterAesCommand(CLI::App& app, int& exitCode) {
    AddCipherCommands(app, exitCode, "aes", "Encrypt or decrypt files in the game's AES text form",
                      Run);
}

}  // namespace vesk::tool
