// vesk data encrypt|decrypt IN OUT: a JSON data table (an array of record
// objects) to the encrypted form the game reads from its data folder, and
// back. The key is found as for `vesk aes`.
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "framework/data/AESHelper.h"
#include "base/JsonParse.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

// Throws unless the text is a JSON array of objects.
void RequireTable(std::span<const std::uint8_t> text, const std::string& what) {
    std::string error;
    const std::optional<nlohmann::json> parsed = rt::ParseJson(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), error);
    if (!parsed) {
        throw std::runtime_error(what + " is not valid JSON: " + error);
    }
    const nlohmann::json& table = *parsed;
    if (!table.is_array()) {
        throw std::runtime_error(what + " is not a JSON array of records");
    }
    for (const nlohmann::json& record : table) {
        if (!record.is_object()) {
            throw std::runtime_error(what + " holds an element that is not a record object");
        }
    }
}

int Run(const CipherArgs& args, bool encrypt) {
    SetAesKeyFrom(args);
    const std::vector<std::uint8_t> input = ValueOrThrow(ReadWholeFile(args.in));
    if (encrypt) {
        RequireTable(input, args.in);
        ThrowIfFailed(
            WriteWholeFile(args.out, Engine::Framework::AESHelper::Instance().EncryptBytes(input)));
        return 0;
    }
    const std::vector<std::uint8_t> plain = DecryptOrExplain(input, args.in);
    RequireTable(plain, "the decrypted " + args.in);
    ThrowIfFailed(WriteWholeFile(args.out, plain));
    return 0;
}

}  // namespace

void RegisterDataCommand(CLI::App& app, int& exitCode) {
    AddCipherCommands(app, exitCode, "data", "Encrypt or decrypt JSON data tables", Run);
}

}  // namespace vesk::tool
