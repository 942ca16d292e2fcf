// vesk gzip pack|unpack IN OUT: the game's length-prefixed gzip files
// (a gzip stream of a 4-byte little-endian length and the payload).
#include <memory>
#include <stdexcept>

#include "framework/data/GZip.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

using Engine::Framework::GZip;

struct InOut {
    std::string in;
    std::string out;
};

int Pack(const InOut& files) {
    const std::vector<std::uint8_t> payload = ValueOrThrow(ReadWholeFile(files.in));
    if (payload.size() > static_cast<std::size_t>(GZip::kMaxPayloadBytes)) {
        throw std::runtime_error(files.in + " is larger than the game reads (" +
                                 std::to_string(GZip::kMaxPayloadBytes) + " bytes)");
    }
    if (!GZip::Write(files.out, payload, false)) {
        throw std::runtime_error("cannot write " + files.out);
    }
    return 0;
}

int Unpack(const InOut& files) {
    std::string reason;
    const auto payload = GZip::Read(files.in, false, true, &reason);
    if (!payload) {
        throw std::runtime_error(files.in +
                                 " is not a readable length-prefixed gzip file: " + reason);
    }
    ThrowIfFailed(WriteWholeFile(files.out, *payload));
    return 0;
}

void AddInOut(CLI::App& command, InOut& files) {
    command.add_option("IN", files.in, "Input file")->required();
    command.add_option("OUT", files.out, "Output file")->required();
}

}  // namespace

void RegisterGzipCommand(CLI::App& app, int& exitCode) {
    CLI::App* gzip = app.add_subcommand("gzip", "Pack or unpack length-prefixed gzip files");
    gzip->require_subcommand(1);
    auto files = std::make_shared<InOut>();
    CLI::App* pack = gzip->add_subcommand("pack", "Compress IN into OUT");
    AddInOut(*pack, *files);
    pack->callback(
        [files, &exitCode] { RunReporting("gzip pack", exitCode, [&] { return Pack(*files); }); });
    CLI::App* unpack = gzip->add_subcommand("unpack", "Decompress IN into OUT");
    AddInOut(*unpack, *files);
    unpack->callback([files, &exitCode] {
        RunReporting("gzip unpack", exitCode, [&] { return Unpack(*files); });
    });
}

}  // namespace vesk::tool
