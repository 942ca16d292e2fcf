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
#include "base/FileIo.h"
#include "base/JsonParse.h"
#include "tools/vesk/Commands.h"

namespace vesk::tool {
namespace {

using Engine::Framework::ServerEnvelopeCodec;

struct EnvelopeFiles {
    std::string in;
    std::string out;
    bool pretty = false;
};

// OUT's folder must exist: the tool does not make folders for a single output.
rt::Status WriteOutput(const std::string& path, std::string_view bytes) {
    const rt::Status written = rt::ReplaceFileAtomically(path, bytes);
    return written.ok() ? written : rt::Status::Error("cannot write " + written.message());
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "vesk envelope: %s\n", message.c_str());
    return 1;
}

int Encode(const EnvelopeFiles& files) {
    const rt::Result<std::string> text = rt::ReadWholeFile(files.in);
    if (!text.ok()) {
        return Fail("cannot read " + text.status().message());
    }
    std::string error;
    const std::optional<nlohmann::ordered_json> json = rt::ParseOrderedJson(text.value(), error);
    if (!json) {
        return Fail(files.in + " is not JSON: " + error);
    }
    // Compact, members in file order: the text the client itself would send.
    if (const rt::Status written =
            WriteOutput(files.out, ServerEnvelopeCodec::Encode(json->dump()));
        !written.ok()) {
        return Fail(written.message());
    }
    return 0;
}

int Decode(const EnvelopeFiles& files) {
    const rt::Result<std::string> body = rt::ReadWholeFile(files.in);
    if (!body.ok()) {
        return Fail("cannot read " + body.status().message());
    }
    const ServerEnvelopeCodec::Decoded decoded = ServerEnvelopeCodec::DecodeJson(body.value());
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
    if (const rt::Status written = WriteOutput(files.out, text); !written.ok()) {
        return Fail(written.message());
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
