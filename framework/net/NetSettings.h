// NetSettings: run-time network settings shared by the HTTPS clients of the
// framework (the download workers and the web requests).
//
// ExtraCaFile starts as BuildConfig::kExtraCaFile: a PEM file of certificate
// authorities trusted in addition to the system trust store (empty: none).
// Tests point it at a CA they generate; a build names its own in BuildConfig.
// Certificate and host-name validation are always on; this only adds trust.
//
// Thread rule: any thread. A transfer reads the value when it is set up, so a
// change applies to transfers started afterwards.
#pragma once

#include <mutex>
#include <string>

namespace Engine::Framework {

class NetSettings {
public:
    static std::string ExtraCaFile();
    static void SetExtraCaFile(std::string path);

private:
    static std::mutex m_mutex;
    static std::string m_extraCaFile;  // guarded by m_mutex
};

}  // namespace Engine::Framework
