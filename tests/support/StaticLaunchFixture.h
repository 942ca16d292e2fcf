// StaticLaunchFixture: whole launches of the real vesk-launcher against
// nginx alone, configured by docs/nginx-patches.conf with its paths, port
// and certificate set, as a CDN origin would copy it. No server of ours
// runs: the version replies, the repair record and the archives are the
// files `vesk patch build --record` and `vesk patch publish` write into the
// CDN root. The origin is https://localhost:PORT with a test CA; the
// analytics and game server requests go to it too (and are answered 404),
// so nothing leaves loopback.
#pragma once

#include <memory>
#include <string>

#include "tests/support/NginxServer.h"
#include "tests/support/WholeLaunchFixture.h"

namespace vesk::test {

class StaticLaunchFixture : public WholeLaunchFixture {
protected:
    void StartServers() override;
    void TearDown() override;

    // docs/nginx-patches.conf for this test: its paths set to the CDN root
    // and the test certificate, its listen port left as "@PORT@" for
    // NginxServer, and `extraLocations` added before the catch-all location.
    std::string ServerBlock(const std::string& extraLocations = {}) const;
    // (Re)starts nginx with ServerBlock(extraLocations), on a new port, and
    // points the game info and the launches at it.
    void StartNginx(const std::string& extraLocations = {});
    // `vesk patch publish` of the CDN root from record.json (and `gray`).
    void Publish(const std::string& grayRecord = {}) const;
    // nginx's access log: one "<method> <uri> <status> <bytes sent>" line per request.
    std::string AccessLog() const;

    std::unique_ptr<NginxServer> m_nginx;
    std::string m_serverCert;
    std::string m_serverKey;
};

}  // namespace vesk::test
