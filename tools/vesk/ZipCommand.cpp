// vesk zip pack DIR|FILE OUT and vesk zip unpack ARCHIVE DIR. A password
// comes from --password-file; packing with one uses traditional PKWARE
// encryption, which unzip reads. Unpacking rejects archives whose entries
// would land outside DIR.
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "framework/data/ZipTools.h"
#include "tools/vesk/Commands.h"
#include "tools/vesk/ToolSupport.h"

namespace vesk::tool {

namespace {

using Engine::Framework::ZipTools;

// Both values apply only when Pack is given a single file; the folder branch passes neither.
constexpr int kFileCompressionLevel = 6;
constexpr int kFileBlockSize = 64 * 1024;

// Shared by both subcommands: source is the folder or file for pack and the archive for unpack.
// Only unpack reads keepExisting.
struct ZipArgs {
    std::string source;
    std::string target;
    std::string passwordFile;
    bool keepExisting = false;
};

// An empty string stands for no password. A password file that is named but empty throws in
// ReadSecretFile, so pack can't silently produce an unencrypted archive.
std::string PasswordOf(const ZipArgs& args) {
    return args.passwordFile.empty() ? std::string() : ReadSecretFile(args.passwordFile);
}

int Pack(const ZipArgs& args) {
    const std::string password = PasswordOf(args);
    std::error_code ec;
    // With the error_code overload a path that can't be examined gives false instead of throwing,
    // so a missing source goes to ZipFile.
    if (std::filesystem::is_directory(args.source, ec)) {
        ZipTools::ZipFileDirectory(args.source, args.target, password);
    } else {
        ZipTools::ZipFile(args.source, args.target, kFileCompressionLevel, kFileBlockSize,
                          password);
    }
    return 0;
}

// keepExisting is inverted for UnZip: without the flag it is false, so true is passed and existing
// files are replaced. A false result becomes an exception, which RunReporting turns into exit code
// 1.
int Unpack(const ZipArgs& args) {
    // UnZip reports its reason on the console (stderr here).
    if (!ZipTools::UnZip(args.source, args.target, PasswordOf(args), !args.keepExisting, false)) {
        throw std::runtime_error("cannot unpack " + args.source);
    }
    return 0;
}

}  // namespace

void RegisterZipCommand(CLI::App& app, int& exitCode) {
    CLI::App* zip = app.add_subcommand("zip", "Pack or unpack zip archives");
    zip->require_subcommand(1);
    // The options write into this object while parsing, after this function has returned; the
    // callbacks' copies of the pointer keep it alive.
    auto args = std::make_shared<ZipArgs>();
    CLI::App* pack =
        zip->add_subcommand("pack", "Pack a folder tree or one file into a new archive");
    pack->add_option("SOURCE", args->source, "Folder or file to pack")->required();
    pack->add_option("OUT", args->target, "Archive to create")->required();
    pack->add_option("--password-file", args->passwordFile, "File holding the archive password");
    // Runs during the parse, once pack's options are filled in, and leaves the result in the
    // caller's exitCode, which must still exist then.
    pack->callback(
        [args, &exitCode] { RunReporting("zip pack", exitCode, [&] { return Pack(*args); }); });
    CLI::App* unpack = zip->add_subcommand("unpack", "Unpack an archive into a folder");
    unpack->add_option("ARCHIVE", args->source, "Archive to unpack")->required();
    unpack->add_option("DIR", args->target, "Target folder")->required();
    unpack->add_option("--password-file", args->passwordFile, "File holding the archive password");
    unpack->add_flag("--keep-existing", args->keepExisting,
                     "Leave files that already exist untouched");
    unpack->callback(
        [args, &exitCode] { RunReporting("zip unpack", exitCode, [&] { return Unpack(*args); }); });
}

}  // namespace vesk::tool
