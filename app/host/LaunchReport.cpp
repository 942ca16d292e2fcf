#include "app/host/LaunchReport.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <span>

#include "framework/data/FileUtils.h"

std::string LaunchReportJson(const LaunchRecord& record, const std::string& appVersion,
                             const std::string& hotVersion, const std::string& exit) {
    nlohmann::ordered_json report;
    report["states"] = record.states;
    report["appVersion"] = appVersion;
    report["hotVersion"] = hotVersion;
    report["installed"] = record.installed;
    report["repaired"] = record.repaired;
    report["gameModule"] =
        record.gameModule ? nlohmann::ordered_json(*record.gameModule) : nlohmann::ordered_json();
    report["gameCode"] = record.gameCode;
    report["storeOpened"] = record.storeOpened;
    report["update"] = record.UpdateOutcome();
    report["saved"] = record.saved;
    report["exit"] = exit;
    // Replacement instead of a throw for a text that is not UTF-8.
    return report.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool WriteLaunchReport(const std::string& path, const LaunchRecord& record,
                       const std::string& appVersion, const std::string& hotVersion,
                       const std::string& exit) {
    const std::string text = LaunchReportJson(record, appVersion, hotVersion, exit);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    if (!Engine::Framework::FileUtils::WriteFileAtomically(path, bytes)) {
        std::fprintf(stderr, "vesk-launcher: cannot write the report %s\n", path.c_str());
        return false;
    }
    return true;
}
