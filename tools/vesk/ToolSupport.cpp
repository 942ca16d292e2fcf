/*
 * Helpers the subcommand bodies share for file access, UTF-8 checking, AES key choice and error
 * reporting. File functions hand failures back as rt::Status or rt::Result; inside a command body
 * ValueOrThrow and ThrowIfFailed turn those into exceptions, which RunReporting catches and maps
 * to an exit code. For ciphers, AddCipherCommands binds the options, and SetAesKeyFrom puts the
 * resolved passphrase into the one shared AESHelper instance that DecryptOrExplain then uses, so
 * the key has to be set before decrypting.
 */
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
#include "base/FileIo.h"

namespace vesk::tool {

rt::Result<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    const rt::Result<std::string> bytes = rt::ReadWholeFile(path);
    if (!bytes.ok()) {
        return rt::Status::Error("cannot read " + bytes.status().message());
    }
    return std::vector<std::uint8_t>(bytes.value().begin(), bytes.value().end());
}

rt::Status WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    rt::Status written = rt::CreateFolders(std::filesystem::path(path).parent_path());
    // The file is replaced only once its folders exist; a failure of either step leaves through
    // the same "cannot write" prefix below.
    if (written.ok()) {
        written = rt::ReplaceFileAtomically(path, bytes);
    }
    return written.ok() ? written : rt::Status::Error("cannot write " + written.message());
}

rt::Status WriteWholeFile(const std::string& path, std::string_view bytes) {
    return WriteWholeFile(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Walks one character at a time and returns the offset of its lead byte, not of the byte that
// broke it: for 61 C3 28, 28 is no continuation byte, so the result is 1, not 2.
std::optional<std::size_t> FirstNonUtf8Byte(std::string_view text) {
    const auto byteAt = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byteAt(i);
        std::size_t length = 0;
        // The range the second byte must fall in keeps out overlong forms,
        // surrogates and code points past U+10FFFF (RFC 3629, section 4).
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead < 0x80) {
            // Bytes 80 to C1 fall through to the final else: 80 to BF can only continue a
            // character, and C0 and C1 could only start overlong forms.
            length = 1;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            // Only the second byte has a narrowed range. E0 80 80 fails because 80 is below A0,
            // and ED A0 80, a surrogate, fails because A0 is above 9F.
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const std::size_t at = i + k;
            // Text that ends inside a character is reported at that character's lead byte.
            if (at >= text.size()) {
                return i;
            }
            const unsigned char next = byteAt(at);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf)) {
                return i;
            }
        }
        i += length;
    }
    return std::nullopt;
}

void ThrowIfFailed(const rt::Status& status) {
    if (!status.ok()) {
        throw std::runtime_error(status.message());
    }
}

std::string ReadSecretFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ValueOrThrow(ReadWholeFile(path));
    const std::string secret =
        Engine::Framework::FileUtils::WithoutTrailingLineBreak({bytes.begin(), bytes.end()});
    // Tested after the line break is removed, so a file holding just a newline is refused too.
    if (secret.empty()) {
        throw std::runtime_error("the secret file " + path + " is empty");
    }
    return secret;
}

std::string ResolveAesPassphrase(const std::string& keyFile) {
    // A named key file is final: if it can't be read or is empty, this throws and does not fall
    // back to the environment or the build.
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
    // The options store into these fields by reference, so the callbacks hold shared ownership to
    // keep them alive until parsing. Both verbs can share one object because exactly one of them
    // runs.
    auto args = std::make_shared<CipherArgs>();
    for (const bool encrypt : {true, false}) {
        const std::string verb = encrypt ? "encrypt" : "decrypt";
        CLI::App* command =
            group->add_subcommand(verb, encrypt ? "Encrypt IN into OUT" : "Decrypt IN into OUT");
        command->add_option("IN", args->in, "Input file")->required();
        command->add_option("OUT", args->out, "Output file")->required();
        AddKeyFileOption(*command, args->keyFile);
        // exitCode is captured by reference and must outlive the parse, which is when the callback
        // runs.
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
    // Only AESHelper's own error gets this explanation; other exceptions pass through unchanged.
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
