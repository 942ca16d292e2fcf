// vesk envelope encode|decode IN OUT: turns a JSON file into the request
// body the game client posts to its servers (compact JSON, zlib, Base64), and
// a captured request or response body back into JSON, so that server
// developers can read and forge traffic.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "framework/report/ServerEnvelopeCodec.h"
#include "runtime/JsonParse.h"
#include "tools/vesk/Commands.h"

namespace vesk::tool {
namespace {

using Engine::Framework::ServerEnvelopeCodec;

struct EnvelopeFiles {
    std::string in;
    std::string out;
    bool pretty = false;
};

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "vesk envelope: %s\n", message.c_str());
    return 1;
}

int Encode(const EnvelopeFiles& files) {
    const std::optional<std::string> text = ReadFile(files.in);
    if (!text) {
        return Fail("cannot read " + files.in);
    }
    std::string error;
    const std::optional<nlohmann::ordered_json> json = rt::ParseOrderedJson(*text, error);
    if (!json) {
        return Fail(files.in + " is not JSON: " + error);
    }
    // Compact, members in file order: the text the client itself would send.
    if (!WriteFile(files.out, ServerEnvelopeCodec::Encode(json->dump()))) {
        return Fail("cannot write " + files.out);
    }
    return 0;
}

int Decode(const EnvelopeFiles& files) {
    const std::optional<std::string> body = ReadFile(files.in);
    if (!body) {
        return Fail("cannot read " + files.in);
    }
    const ServerEnvelopeCodec::Decoded decoded = ServerEnvelopeCodec::DecodeJson(*body);
    if (!decoded.ok()) {
        return Fail(files.in + ": " + decoded.reason);
    }
    std::string text = decoded.text;
    if (files.pretty) {
        std::string error;
        const std::optional<nlohmann::ordered_json> json = rt::ParseOrderedJson(text, error);
        if (!json) {
            return Fail(files.in + ": " + error);
        }
        text = json->dump(2) + "\n";
    }
    if (!WriteFile(files.out, text)) {
        return Fail("cannot write " + files.out);
    }
    return 0;
}

void AddFiles(CLI::App& command, EnvelopeFiles& files) {
    command.add_option("IN", files.in, "Input file")->required();
    command.add_option("OUT", files.out, "Output file")->required();
}

}  // namespace

void RegisterEnvelopeCommand(CLI::App& app, int& exitCode) {
    auto files = std::make_shared<EnvelopeFiles>();
    CLI::App* envelope = app.add_subcommand(
        "envelope", "Encode JSON into a game server request body, or decode a captured body");
    envelope->require_subcommand(1);
    CLI::App* encode =
        envelope->add_subcommand("encode", "JSON file IN -> request body OUT (zlib, Base64)");
    AddFiles(*encode, *files);
    encode->callback([files, &exitCode] { exitCode = Encode(*files); });
    CLI::App* decode =
        envelope->add_subcommand("decode", "Captured body IN (request or response) -> JSON OUT");
    AddFiles(*decode, *files);
    decode->add_flag("--pretty", files->pretty, "Indent the JSON for reading");
    decode->callback([files, &exitCode] { exitCode = Decode(*files); });
}

}  // namespace vesk::tool
