// The runtime's request facility against real loopback servers: plain HTTP,
// TLS with a CA made at test time, a listener that never answers (time-outs
// on the manual clock), redirects and the shipped-folder reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/HttpSettings.h"
#include "runtime/WebRequest.h"
#include "tests/fixtures/EngineFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestCertificates.h"

namespace {

using namespace std::chrono_literals;
using vesk::test::LoopbackServer;

// Sends the request, blocks until it has ended and hands ownership back, so a test can create and
// run it in one expression. It suits only requests that end without help from the test: one that
// waits for the manual clock has to be sent and waited for separately, with the clock moved in
// between.
std::unique_ptr<rt::WebRequest> Sent(std::unique_ptr<rt::WebRequest> request) {
    request->SendWebRequest();
    request->WaitForCompletion();
    return request;
}

// Resets the extra CA file after each test. The setting is reached through a static call and
// belongs to no single request, so a path left behind would still be in force for the next test.
class WebRequestThreaded : public vesk::test::EngineFixture {
protected:
    void TearDown() override {
        rt::HttpSettings::SetExtraCaFile("");
        EngineFixture::TearDown();
    }
};

TEST_F(WebRequestThreaded, GetReadsTheBodyAndStatus) {
    LoopbackServer http;
    // Handlers are registered before Start, so the routes are complete when the first request
    // arrives.
    http.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello there", "text/plain");
    });
    http.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such page", "text/plain");
    });
    http.Start();

    auto ok = Sent(rt::WebRequest::Get(http.base() + "/hello"));
    EXPECT_TRUE(ok->succeeded());
    EXPECT_EQ(ok->responseCode(), 200);
    EXPECT_EQ(ok->text(), "hello there");

    // An error status is a failure with a reason, but the body stays readable.
    auto missing = Sent(rt::WebRequest::Get(http.base() + "/missing"));
    // Done and succeeded are separate answers: a 404 ends the request, yet counts as a failure.
    EXPECT_TRUE(missing->isDone());
    EXPECT_FALSE(missing->succeeded());
    EXPECT_EQ(missing->responseCode(), 404);
    EXPECT_NE(missing->error().find("404"), std::string::npos);
    EXPECT_EQ(missing->text(), "no such page");
}

TEST_F(WebRequestThreaded, PostCarriesBodyHeadersAndMethodUnchanged) {
    LoopbackServer http;
    // The handler fills these in while serving a request, and the test reads them after Sent has
    // returned. No lock guards them, so the reads must stay behind that wait.
    std::string method, body, contentType, custom;
    std::size_t contentTypeCount = 0;
    // Starts as true, so the check below fails unless the handler ran and found no Expect header.
    bool expectSent = true;
    const auto capture = [&](const httplib::Request& req, httplib::Response& res) {
        method = req.method;
        body = req.body;
        contentTypeCount = req.get_header_value_count("Content-Type");
        contentType = req.get_header_value("Content-Type");
        custom = req.get_header_value("X-Custom");
        expectSent = req.has_header("Expect");
        res.set_content("ok", "text/plain");
    };
    http.server().Post("/in", capture);
    http.server().Put("/in", capture);
    http.Start();

    // Binary bytes, zeros included, big enough that a client would ask for "100-continue".
    std::vector<std::uint8_t> bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps the low byte: index 36 gives 252, and index 37 gives 259 - 256 = 3. As 7
        // and 256 share no factor, each run of 256 bytes holds all byte values, with zeros at 0,
        // 256, 512 and so on.
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    auto request = rt::WebRequest::Create();
    request->SetUrl(http.base() + "/in");
    request->SetMethod("POST");
    request->SetUploadData(bytes);
    request->SetRequestHeader("Content-Type", "text/plain");
    request->SetRequestHeader("content-type", "application/gzip");  // replaces, whatever the case
    request->SetRequestHeader("X-Custom", "a b");
    // A request from Create keeps the reply's body only when asked to; the PUT below leaves this
    // call out and reads back nothing.
    request->SetResponseBuffer(true);
    request = Sent(std::move(request));
    ASSERT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(method, "POST");
    // Built from the whole range rather than from a C string, so the comparison does not stop at
    // the first zero byte.
    EXPECT_EQ(body, std::string(bytes.begin(), bytes.end()));
    // A count of one shows that the second spelling replaced the first header instead of
    // travelling beside it.
    EXPECT_EQ(contentTypeCount, 1u);
    EXPECT_EQ(contentType, "application/gzip");
    EXPECT_EQ(custom, "a b");
    EXPECT_FALSE(expectSent);
    EXPECT_EQ(request->text(), "ok");

    auto put = rt::WebRequest::Create();
    put->SetUrl(http.base() + "/in");
    put->SetMethod("PUT");
    put->SetUploadData({'x', 'y'});
    put = Sent(std::move(put));
    EXPECT_TRUE(put->succeeded()) << put->error();
    EXPECT_EQ(method, "PUT");
    EXPECT_EQ(body, "xy");
    EXPECT_TRUE(put->data().empty()) << "no response buffer was asked for";
}

TEST_F(WebRequestThreaded, EmptyPostBodyIsSentAsEmpty) {
    LoopbackServer http;
    // A handler that never ran leaves "unset", and a missing header would read as an empty string,
    // so both differ from the expected "0".
    std::string length = "unset";
    http.server().Post("/in", [&](const httplib::Request& req, httplib::Response& res) {
        length = req.get_header_value("Content-Length");
        res.set_content(req.body, "text/plain");
    });
    http.Start();
    auto request = rt::WebRequest::Get(http.base() + "/in");
    // Only the method changes and no upload data is set, so the client itself has to declare a
    // body of length zero.
    request->SetMethod("POST");
    request = Sent(std::move(request));
    EXPECT_TRUE(request->succeeded()) << request->error();
    EXPECT_EQ(length, "0");
}

TEST_F(WebRequestThreaded, TimeOutIsMeasuredOnTheRuntimeClock) {
    vesk::test::SilentListener silent;
    auto request = rt::WebRequest::Get(silent.base() + "/never");
    // The limit is in seconds. At 7999 ms the request is one millisecond short of it; the later
    // step of 1 ms brings the clock to exactly 8000 ms, so a deadline counts as passed when it is
    // reached, not only when it is exceeded.
    request->SetTimeout(8);
    request->SendWebRequest();
    clock().Advance(7999ms);
    // The listener never answers and the deadline is not reached: it cannot be done.
    EXPECT_FALSE(request->isDone());
    EXPECT_TRUE(request->error().empty()) << "the outcome reads empty while running";
    clock().Advance(1ms);
    // The clock has to be moved before this wait. The listener stays silent and the manual clock
    // stands still by itself, so waiting first would block the test.
    request->WaitForCompletion();
    EXPECT_FALSE(request->succeeded());
    EXPECT_EQ(request->error(), "Request timeout");
    // No status line ever arrived, so there is no code to report.
    EXPECT_EQ(request->responseCode(), 0);
}

TEST_F(WebRequestThreaded, AbortAndDestructionEndARunningRequest) {
    vesk::test::SilentListener silent;
    auto request = rt::WebRequest::Get(silent.base() + "/never");
    request->SendWebRequest();
    request->Abort();
    // The error reads empty while a request is running, so the test waits for the abort to take
    // effect before it looks at the text.
    request->WaitForCompletion();
    EXPECT_EQ(request->error(), "Request aborted");

    // Dropped while running: the transfer thread ends it on its own.
    for (int i = 0; i < 5; ++i) {
        // Each request is destroyed at the end of its round, without Abort or a wait, while the
        // listener is still holding back its answer.
        auto dropped = rt::WebRequest::Get(silent.base() + "/never");
        dropped->SendWebRequest();
    }
    auto never = rt::WebRequest::Create();
    never->WaitForCompletion();  // never sent: returns at once
    // A return from WaitForCompletion does not by itself mean the request is done: one that was
    // never sent has no outcome.
    EXPECT_FALSE(never->isDone());
}

TEST_F(WebRequestThreaded, ManyRequestsRunConcurrently) {
    LoopbackServer http;
    // The digits in the path are captured and sent back as the body, so a reply delivered to the
    // wrong request shows up as a wrong number.
    http.server().Get(R"(/n/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.matches[1].str(), "text/plain");
    });
    http.Start();
    // Holds the requests while they run; letting go of one would end its transfer.
    std::vector<std::unique_ptr<rt::WebRequest>> requests;
    for (int i = 0; i < 40; ++i) {
        requests.push_back(rt::WebRequest::Get(http.base() + "/n/" + std::to_string(i)));
        requests.back()->SendWebRequest();
    }
    // The waits begin only after all 40 requests have been sent, so the transfers can overlap.
    // Replies may arrive in another order, as each request keeps its own result until its turn.
    for (int i = 0; i < 40; ++i) {
        requests[i]->WaitForCompletion();
        EXPECT_EQ(requests[i]->text(), std::to_string(i)) << requests[i]->error();
    }
}

TEST_F(WebRequestThreaded, RedirectsStayOnHttp) {
    LoopbackServer http;
    http.server().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd");
    });
    http.server().Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("ftp://127.0.0.1/x");
    });
    // The control case: a redirect that stays on the same server is followed, so the two failures
    // below come from the scheme and not from redirects as such.
    http.server().Get(
        "/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/end"); });
    http.server().Get("/end", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("end", "text/plain");
    });
    http.Start();

    auto hop = Sent(rt::WebRequest::Get(http.base() + "/hop"));
    EXPECT_TRUE(hop->succeeded()) << hop->error();
    EXPECT_EQ(hop->text(), "end");
    for (const char* path : {"/to-file", "/to-ftp"}) {
        auto bad = Sent(rt::WebRequest::Get(http.base() + path));
        EXPECT_FALSE(bad->succeeded()) << path;
        EXPECT_NE(bad->error().find("not supported"), std::string::npos) << bad->error();
        // The password file has a line starting with "root:", so finding that text would mean the
        // redirect had read a local file.
        EXPECT_EQ(bad->text().find("root:"), std::string::npos) << path;
    }
}

TEST_F(WebRequestThreaded, BadRequestsFailWithAReason) {
    // Each case sets one of the two fields. A null url means the working /x route, so that case
    // can fail only because of its header value.
    struct Case {
        const char* url;
        const char* headerValue;
    };
    LoopbackServer http;
    http.server().Get("/x", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("x", "text/plain");
    });
    http.Start();
    const Case cases[] = {
        {"ftp://127.0.0.1/file", nullptr},
        {"gopher://127.0.0.1/", nullptr},
        {"http://127.0.0.1:1/closed-port", nullptr},
        {nullptr, "evil\r\nX-Injected: 1"},
    };
    for (const Case& c : cases) {
        auto request =
            rt::WebRequest::Get(c.url != nullptr ? std::string(c.url) : http.base() + "/x");
        if (c.headerValue != nullptr) {
            // Sent as it stands, the line break would end this header and turn the rest of the
            // value into a header of its own.
            request->SetRequestHeader("X-Value", c.headerValue);
        }
        request = Sent(std::move(request));
        // A request refused before it connects still has to become done, or the wait in Sent would
        // not return.
        EXPECT_TRUE(request->isDone());
        EXPECT_FALSE(request->succeeded()) << (c.url ? c.url : c.headerValue);
        EXPECT_FALSE(request->error().empty());
    }
}

// A reply is bounded while it arrives: a declared length over the limit is
// refused before the body, an endless body is stopped soon after it passes
// the limit (the server sees the connection go), and one at the limit passes.
TEST_F(WebRequestThreaded, RepliesStopAtTheResponseLimit) {
    // Four chunks of 16 KiB fill the 64 KiB limit exactly and the fifth passes it. The endless
    // body would take 65536 such chunks to reach its own end at 1 GiB.
    constexpr std::size_t kLimit = 64 * 1024;
    constexpr std::size_t kChunk = 16 * 1024;
    constexpr std::size_t kEndless = std::size_t{1} << 30;
    // Atomic because the server may still be adding to it when the test reads it at the end.
    std::atomic<std::size_t> streamed{0};
    LoopbackServer http;
    http.server().Get("/declared", [&](const httplib::Request&, httplib::Response& res) {
        // The length is known up front and goes out as Content-Length: 65537, one byte over the
        // limit.
        res.set_content(std::string(kLimit + 1, 'd'), "application/octet-stream");
    });
    http.server().Get("/exact", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kLimit, 'e'), "application/octet-stream");
    });
    http.server().Get("/endless", [&](const httplib::Request&, httplib::Response& res) {
        // A chunked reply declares no total length, so this case can be caught only by counting
        // the bytes that arrive.
        res.set_chunked_content_provider(
            "application/octet-stream", [&](std::size_t, httplib::DataSink& sink) {
                const std::string chunk(kChunk, 'x');
                // The write fails once the client has closed the connection, which is the normal
                // way out here. The upper bound ends the stream if the client never stops reading,
                // so that the test fails instead of hanging.
                if (streamed >= kEndless || !sink.write(chunk.data(), chunk.size())) {
                    sink.done();
                    return false;
                }
                streamed += chunk.size();
                return true;
            });
    });
    http.Start();

    struct Case {
        const char* path;
        bool refused;
    };
    for (const Case c : {Case{"/declared", true}, Case{"/endless", true}, Case{"/exact", false}}) {
        auto request = rt::WebRequest::Get(http.base() + c.path);
        request->SetResponseLimit(kLimit);
        request = Sent(std::move(request));
        if (c.refused) {
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means the error begins with this text.
            EXPECT_EQ(request->error().rfind("Response too large", 0), 0u)
                << c.path << ": " << request->error();
            // Up to 64 KiB of the endless body was within the limit when it arrived, yet a refused
            // reply keeps none of it.
            EXPECT_TRUE(request->data().empty()) << c.path;
        } else {
            EXPECT_TRUE(request->succeeded()) << request->error();
            EXPECT_EQ(request->data().size(), kLimit);
        }
    }
    // Socket buffers hold a few MiB at most; the rest of the gigabyte was never sent.
    EXPECT_LT(streamed.load(), std::size_t{64} << 20);
}

TEST_F(WebRequestThreaded, TlsTrustsTheExtraCaAndNothingUnknown) {
    const auto certs = vesk::test::TestCertificates::Make(m_root.path() / "certs");
    LoopbackServer trusted(certs.serverCert, certs.serverKey);
    trusted.server().Get("/s", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "text/plain");
    });
    trusted.Start();
    LoopbackServer untrusted(certs.untrustedCert, certs.untrustedKey);
    untrusted.server().Get("/s", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "text/plain");
    });
    untrusted.Start();

    // The system store alone knows neither server.
    auto unknown = Sent(rt::WebRequest::Get(trusted.base() + "/s"));
    EXPECT_FALSE(unknown->succeeded());
    EXPECT_NE(unknown->error().find("certificate"), std::string::npos) << unknown->error();
    EXPECT_TRUE(unknown->data().empty());

    // From here on only the trust setting differs: the server and address that were just refused
    // must now be accepted.
    rt::HttpSettings::SetExtraCaFile(certs.caCert);
    auto ok = Sent(rt::WebRequest::Get(trusted.base() + "/s"));
    EXPECT_TRUE(ok->succeeded()) << ok->error();
    EXPECT_EQ(ok->text(), "secret");

    // The extra CA is still set, but it did not sign this certificate, so adding one CA must not
    // open the way for others.
    auto selfSigned = Sent(rt::WebRequest::Get(untrusted.base() + "/s"));
    EXPECT_FALSE(selfSigned->succeeded());
    EXPECT_NE(selfSigned->error().find("certificate"), std::string::npos) << selfSigned->error();
    EXPECT_TRUE(selfSigned->data().empty());

    // The certificate names localhost alone: the same server by address fails the host check.
    auto wrongHost =
        Sent(rt::WebRequest::Get("https://127.0.0.1:" + std::to_string(trusted.port()) + "/s"));
    EXPECT_FALSE(wrongHost->succeeded());
    EXPECT_NE(wrongHost->error().find("certificate"), std::string::npos) << wrongHost->error();

    // An extra file that cannot be read must fail the request, even for a server that was accepted
    // a moment ago, rather than quietly fall back to the system store.
    rt::HttpSettings::SetExtraCaFile((m_root.path() / "no-such-ca.pem").string());
    auto badCaFile = Sent(rt::WebRequest::Get(trusted.base() + "/s"));
    EXPECT_FALSE(badCaFile->succeeded());
    EXPECT_NE(badCaFile->error().find("CA cert"), std::string::npos) << badCaFile->error();
}

// The parsed trust store is kept between connections, but never trusts more
// than the extra file names now: a replaced file is read again, a cleared one
// leaves the system store alone.
TEST_F(WebRequestThreaded, KeptTrustStoreFollowsTheExtraCaFile) {
    const auto certs = vesk::test::TestCertificates::Make(m_root.path() / "certs");
    LoopbackServer signedServer(certs.serverCert, certs.serverKey);
    LoopbackServer selfSigned(certs.untrustedCert, certs.untrustedKey);
    for (LoopbackServer* server : {&signedServer, &selfSigned}) {
        server->server().Get("/s", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secret", "text/plain");
        });
        server->Start();
    }
    // Each call makes a new request and keeps only whether it succeeded, since the trust decision
    // is all this test compares.
    const auto fetch = [](const LoopbackServer& server) {
        return Sent(rt::WebRequest::Get(server.base() + "/s"))->succeeded();
    };
    const std::filesystem::path extra = m_root.path() / "extra.pem";
    // Puts the given certificate under one fixed path and names that path again. The setting's
    // text is therefore the same both times, and a store remembered by file name alone would go on
    // trusting the old content. Without overwrite_existing the second copy would throw, as the
    // target already exists.
    const auto trust = [&](const std::string& pem) {
        std::filesystem::copy_file(pem, extra, std::filesystem::copy_options::overwrite_existing);
        rt::HttpSettings::SetExtraCaFile(extra.string());
    };

    trust(certs.caCert);
    EXPECT_TRUE(fetch(signedServer));
    EXPECT_TRUE(fetch(signedServer));  // a second connection, from the kept store
    EXPECT_FALSE(fetch(selfSigned));
    // A self-signed certificate can act as its own CA, so the two servers now swap roles.
    trust(certs.untrustedCert);  // the same name, other content
    EXPECT_TRUE(fetch(selfSigned));
    // The new content replaces the old trust instead of adding to it.
    EXPECT_FALSE(fetch(signedServer));
    rt::HttpSettings::SetExtraCaFile("");
    // With the setting cleared, neither server may profit from a store parsed earlier.
    EXPECT_FALSE(fetch(selfSigned));
    EXPECT_FALSE(fetch(signedServer));
}

TEST_F(WebRequestThreaded, HttpsNeverRedirectsToPlainHttp) {
    const auto certs = vesk::test::TestCertificates::Make(m_root.path() / "certs");
    // The TLS server has to be trusted first; otherwise the request would fail on its certificate
    // and never reach the redirect.
    rt::HttpSettings::SetExtraCaFile(certs.caCert);
    // This server is up and would answer, so the failure below comes from the refused change of
    // scheme and not from an unreachable target.
    LoopbackServer plain;
    plain.server().Get("/plain", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("plain", "text/plain");
    });
    plain.Start();
    LoopbackServer tls(certs.serverCert, certs.serverKey);
    const std::string target = plain.base() + "/plain";
    tls.server().Get("/down", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(target);
    });
    tls.Start();
    // The scheme's letter case does not matter to the server, nor to the rule.
    const std::string rest = tls.base().substr(std::string_view("https").size()) + "/down";
    // Each spelling is put in front of the same remainder, which starts at "://". A rule that
    // compared the scheme with lower-case "https" only would let the other two spellings be
    // redirected.
    for (const char* scheme : {"https", "HTTPS", "Https"}) {
        auto request = Sent(rt::WebRequest::Get(scheme + rest));
        EXPECT_FALSE(request->succeeded()) << scheme;
        EXPECT_NE(request->error().find("not supported"), std::string::npos)
            << scheme << ": " << request->error();
        EXPECT_NE(request->text(), "plain") << scheme;
    }
}

TEST_F(WebRequestThreaded, ShippedFolderReadsStayInside) {
    m_root.Write("shipped/info/a.txt", "inside");
    // The file really exists beside the shipped folder, so the path with ".." and the direct path
    // are denied for where they lead and not because nothing is there.
    m_root.Write("outside.txt", "outside");
    auto inside = Sent(rt::WebRequest::Get("file://" + m_shipped + "/info/a.txt"));
    EXPECT_TRUE(inside->succeeded());
    EXPECT_EQ(inside->text(), "inside");
    auto plainPath = Sent(rt::WebRequest::Get(m_shipped + "/info/a.txt"));
    EXPECT_EQ(plainPath->text(), "inside");
    // Two paths that lead outside and one missing file inside the folder: all three must finish,
    // fail and leave no data.
    for (const std::string& url : {"file://" + m_shipped + "/../outside.txt",
                                   m_root.str() + "/outside.txt", m_shipped + "/info/none.txt"}) {
        auto denied = Sent(rt::WebRequest::Get(url));
        EXPECT_TRUE(denied->isDone());
        EXPECT_FALSE(denied->succeeded()) << url;
        EXPECT_TRUE(denied->data().empty()) << url;
    }
}

}  // namespace
