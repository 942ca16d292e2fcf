// Whole launches of the real vesk-launcher in a pseudo-terminal, as a person
// runs them: the patch window is drawn as an ANSI block, read back from the
// terminal, and the store dialog of a too-old application is answered with
// the digit keys the block shows; the game is played with keys.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fixtures/WholeLaunchFixture.h"

namespace {

using Json = nlohmann::json;

class WholeLaunchTerminal : public vesk::test::WholeLaunchFixture {
protected:
    // Runs vesk-launcher against the patch server in a 100x40 pseudo-terminal
    // with TERM set, handing everything it writes to `react` together with
    // the terminal to type into; when `react` returns true the launcher gets
    // SIGINT (once), as Ctrl-C would send. The exit status and the output.
    std::pair<int, std::string> RunInTerminal(
        const std::vector<std::string>& extra,
        const std::function<bool(const std::string& output, int terminal)>& react) const {
        const std::string program = std::string(VESK_BINARY_DIR) + "/bin/vesk-launcher";
        std::vector<std::string> args{program,
                                      "--shipped-dir",
                                      (Work() / "shipped").string(),
                                      "--writable-dir",
                                      Writable().string(),
                                      "--app-data-dir",
                                      (Work() / "appdata").string(),
                                      "--report",
                                      (Work() / "report.json").string(),
                                      "--ca-file",
                                      CaFile(),
                                      "--app-version",
                                      "1.0.0",
                                      "--frames",
                                      "20000",
                                      "--version-server",
                                      m_origin + "/api/v1/",
                                      "--window",
                                      "terminal"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // The environment with TERM set, made before the fork: the child only execs.
        std::vector<std::string> environment{"TERM=xterm"};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::string_view(*entry).rfind("TERM=", 0) != 0) {
                environment.emplace_back(*entry);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        winsize size{};
        size.ws_col = 100;
        size.ws_row = 40;
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) {
            return {-1, "forkpty failed"};
        }
        if (pid == 0) {
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        std::string output;
        bool interrupted = false;
        // A guard against a hang, no timing check.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < giveUp) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) {
                continue;
            }
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break;  // the child closed the terminal
            }
            output.append(buffer, static_cast<std::size_t>(n));
            if (react(output, master) && !interrupted) {
                kill(pid, SIGINT);
                interrupted = true;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        close(master);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }
};

TEST_F(WholeLaunchTerminal, TheStoreDialogIsDrawnAndAnsweredWithKeys) {
    WriteRecord({{"state", 1},
                 {"patchlist", Json::array()},
                 {"mincsversion", "2"},
                 {"appstoreurl", "https://store.example/vesk"}});
    bool answered = false;
    // The digit the block shows before "] <label>", or 0 while not drawn.
    const auto digitOf = [](const std::string& output, const std::string& label) {
        const std::size_t at = output.find("] " + label);
        return at != std::string::npos && at >= 2 && output[at - 2] == '[' ? output[at - 1] : '\0';
    };
    const auto [exitCode, output] =
        RunInTerminal({"--game-arg", "auto=1"}, [&](const std::string& output, int terminal) {
            const char update = digitOf(output, "Update");
            const char later = digitOf(output, "Later");
            if (!answered && update != '\0' && later != '\0') {
                // Update first (the store page opens), then Later (into the game),
                // typed ahead in one go as a quick user would.
                const std::string keys{update, later};
                answered =
                    write(terminal, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
            }
            return false;
        });
    ASSERT_TRUE(answered) << output;
    EXPECT_EQ(exitCode, 0) << output;
    // Drawn as a block redrawn in place, with the dialog's texts.
    EXPECT_NE(output.find("\x1b["), std::string::npos) << output;
    EXPECT_NE(output.find("Update available"), std::string::npos) << output;
    EXPECT_EQ(output.find("[ui] "), std::string::npos) << output;
    const Json report = Report();
    EXPECT_EQ(report["storeOpened"], true) << output;
    EXPECT_EQ(report["exit"], "quit");
    EXPECT_EQ(report["gameCode"], "shipped");
}

TEST_F(WholeLaunchTerminal, APersonPlaysTheGameWithKeys) {
    WriteRecord({{"state", 1}, {"patchlist", Json::array()}});
    // Block 1 at row 1 column 1, then the next block 1 at row 5 column 5.
    int typed = 0;
    const auto [exitCode, output] =
        RunInTerminal({"--game-arg", "moves=2"}, [&typed](const std::string& output, int terminal) {
            const auto type = [terminal, &typed](const char* keys) {
                typed += write(terminal, keys, 3) == 3 ? 1 : 0;
            };
            if (typed == 0 && output.find("a person plays") != std::string::npos) {
                type("111");
            } else if (typed == 1 && output.find("move 1: ") != std::string::npos) {
                type("155");
            }
            return output.find(" over (all moves played)") != std::string::npos;
        });
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("move 1: bar4 at row 1 column 1, 0 lines, score 4"), std::string::npos)
        << output;
    EXPECT_NE(output.find("move 2: post2 at row 5 column 5, 0 lines, score 6"), std::string::npos)
        << output;
    EXPECT_EQ(Report()["exit"], "signal");
}

}  // namespace
