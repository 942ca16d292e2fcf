// HttpSettings: process-wide settings of the runtime's HTTP transfers.
//
// extraCaFile names a PEM file of CA certificates trusted in addition to the
// system's trust store (a studio's private servers, our own test servers).
// Validation of chain and host name stays on either way; an empty name means
// the system store alone. The host or a test sets it; every transfer started
// afterwards reads it once when its TLS session is set up.
//
// Thread rule: any thread; reads and writes are serialised by a lock.
#pragma once

#include <mutex>
#include <string>

#include "base/NoDestructor.h"

namespace rt {

class HttpSettings {
public:
    static std::string extraCaFile() {
        std::lock_guard lock(mutex());
        return value();
    }
    static void SetExtraCaFile(std::string path) {
        std::lock_guard lock(mutex());
        value() = std::move(path);
    }

private:
    // Never destroyed: a transfer thread may still read them while the process exits.
    static std::mutex& mutex() {
        static NoDestructor<std::mutex> m;
        return *m;
    }
    static std::string& value() {
        static NoDestructor<std::string> v;  // guarded by mutex()
        return *v;
    }
};

}  // namespace rt
