// Shared pieces of the vesk subcommands: whole-file reads and atomic
// writes, secrets read from files or the environment, and the error edge
// that turns an exception into a line on stderr and exit code 1.
//
// Secrets (passphrases, passwords) are never printed, not even in errors.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Status.h"

namespace vesk::tool {

// The whole file, or a failure naming the path and the reason.
rt::Result<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);
// Makes the folders, writes beside the target and renames over it
// (rt::ReplaceFileAtomically).
rt::Status WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);
rt::Status WriteWholeFile(const std::string& path, std::string_view bytes);

// The offset of the first byte that is not part of well-formed UTF-8
// (overlong forms, surrogates and code points past U+10FFFF included), or
// nullopt when all of `text` is UTF-8.
std::optional<std::size_t> FirstNonUtf8Byte(std::string_view text);

// For command bodies, which run at the RunReporting edge: the value, or a
// std::runtime_error carrying the failure's message.
template <typename T>
T ValueOrThrow(rt::Result<T> result) {
    if (!result.ok()) {
        throw std::runtime_error(result.status().message());
    }
    return std::move(result).value();
}
void ThrowIfFailed(const rt::Status& status);

// A secret from a file: its content without one trailing line break.
// Throws for a missing or empty file.
std::string ReadSecretFile(const std::string& path);
// The AES passphrase: --key-file when given, else the environment variable
// VESK_AES_KEY when set and non-empty, else this build's passphrase.
std::string ResolveAesPassphrase(const std::string& keyFile);
void AddKeyFileOption(CLI::App& command, std::string& keyFile);

// Arguments of an encrypt|decrypt pair: IN OUT [--key-file F].
struct CipherArgs {
    std::string in;
    std::string out;
    std::string keyFile;
};
// Adds "<name> encrypt IN OUT" and "<name> decrypt IN OUT"; each runs
// run(args, encrypt) at the error edge of RunReporting.
void AddCipherCommands(CLI::App& app, int& exitCode, const std::string& name,
                       const std::string& description,
                       std::function<int(const CipherArgs&, bool encrypt)> run);
// The AESHelper's key set from the resolved passphrase.
void SetAesKeyFrom(const CipherArgs& args);
// DecryptBytes, with a failure explained as a wrong key or damaged file.
std::vector<std::uint8_t> DecryptOrExplain(std::span<const std::uint8_t> input,
                                           const std::string& what);

// Runs body; an exception becomes "vesk <what>: <message>" on stderr and
// exitCode 1. Otherwise exitCode is what body returned.
void RunReporting(const std::string& what, int& exitCode, const std::function<int()>& body);

}  // namespace vesk::tool
