// vesk data encrypt|decrypt IN OUT: a JSON data table (an array of record
// objects) to the encrypted form the game reads from its data folder, and
// back. The key is found as for `vesk aes`.
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

#include "framework/data/AESHelper.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

using Engine::Framework::AESHelper;

struct DataArgs {
    std::string in;
    std::string out;
    std::string keyFile;
};

// Throws unless the text is a JSON array of objects.
void RequireTable(std::span<const std::uint8_t> text, const std::string& what) {
    const nlohmann::json table = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (table.is_discarded()) {
        throw std::runtime_error(what + " is not valid JSON");
    }
    if (!table.is_array()) {
        throw std::runtime_error(what + " is not a JSON array of records");
    }
    for (const nlohmann::json& record : table) {
        if (!record.is_object()) {
            throw std::runtime_error(what + " holds an element that is not a record object");
        }
    }
}

int Run(const DataArgs& args, bool encrypt) {
    AESHelper& aes = AESHelper::Instance();
    aes.SetKey(ResolveAesPassphrase(args.keyFile));
    const std::vector<std::uint8_t> input = ReadWholeFile(args.in);
    if (encrypt) {
        RequireTable(input, args.in);
        WriteWholeFile(args.out, aes.EncryptBytes(input));
        return 0;
    }
    std::vector<std::uint8_t> plain;
    try {
        plain = aes.DecryptBytes(input);
    } catch (const AESHelper::Error& e) {
        throw std::runtime_error(args.in + ": cannot decrypt (wrong key or damaged file): " + e.what());
    }
    RequireTable(plain, "the decrypted " + args.in);
    WriteWholeFile(args.out, plain);
    return 0;
}

void AddArgs(CLI::App& command, DataArgs& args) {
    command.add_option("IN", args.in, "Input file")->required();
    command.add_option("OUT", args.out, "Output file")->required();
    AddKeyFileOption(command, args.keyFile);
}

}  // namespace

void RegisterDataCommand(CLI::App& app, int& exitCode) {
    CLI::App* data = app.add_subcommand("data", "Encrypt or decrypt JSON data tables");
    data->require_subcommand(1);
    auto args = std::make_shared<DataArgs>();
    CLI::App* encrypt = data->add_subcommand("encrypt", "JSON table IN to the encrypted form OUT");
    AddArgs(*encrypt, *args);
    encrypt->callback([args, &exitCode] { RunReporting("data encrypt", exitCode, [&] { return Run(*args, true); }); });
    CLI::App* decrypt = data->add_subcommand("decrypt", "Encrypted table IN to JSON OUT");
    AddArgs(*decrypt, *args);
    decrypt->callback([args, &exitCode] { RunReporting("data decrypt", exitCode, [&] { return Run(*args, false); }); });
}

}  // namespace vesk::tool
