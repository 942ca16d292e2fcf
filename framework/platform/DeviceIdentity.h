// DeviceIdentity: how device identifiers are derived and how they may
// appear in logs.
//
// Identifiers that follow a person across applications (the Android ID,
// the advertising id, the machine id and the device id made from them) are
// never written to a log in the clear: logs carry Fingerprint(id), a short
// one-way tag that still tells two devices apart. The device id of a host is
// a hash of its machine id and the application id, so it is stable per
// application and cannot be traced back to the machine id.
//
// Thread rule: Fingerprint and HashedDeviceId may be called from any
// thread; the registry of identifiers to mask (Register, Mask) belongs to
// the main thread.
#pragma once

#include <string>
#include <string_view>

namespace Engine::Framework {

class DeviceIdentity {
public:
    // "#" plus the first 8 hex digits of the identifier's SHA-256; empty for
    // an empty identifier (so an absent value still prints nothing).
    static std::string Fingerprint(std::string_view id);

    // 32 lower-case hex digits: SHA-256 over the machine id, a line feed and
    // the application id, cut to 128 bits.
    static std::string HashedDeviceId(std::string_view machineId, std::string_view applicationId);

    // Remembers an identifier that Mask must hide. Empty identifiers and
    // ones shorter than 6 characters (too short to be an identifier and too
    // likely to hit ordinary text) are ignored.
    static void Register(std::string_view id);
    // The text with every registered identifier replaced by its fingerprint.
    static std::string Mask(std::string text);
    static void ClearRegistered();
};

}  // namespace Engine::Framework
