// Whole launches of the real vesk-launcher in an SDL2 window on a real X
// server (Xvfb on a free display): its screenshots are read back and checked
// against what the launch logs (the progress bar while an archive trickles
// in from a slow nginx, the board cells of the game); clicks are sent from
// outside the process with xdotool, and the window is closed the way a
// window manager closes it (WM_DELETE_WINDOW).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixtures/WholeLaunchFixture.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Shell.h"
#include "tests/support/XWindow.h"
#include "tests/support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using vesk::test::Has;
using vesk::test::LaunchRun;

constexpr const char* kTitle = "Vesk Block Puzzle";
// The window is 540x960: 0.75 pixels per unit of the 720x1280 canvas. The
// places below are the templates' rects in window pixels.
constexpr int kBarRow = 654;  // the progress bar: x 45..495
constexpr int kBarLeft = 45;
constexpr int kBarWidth = 450;
constexpr int kBoardLeft = 30;  // the board: 480 pixels square, 60 a cell
constexpr int kBoardTop = 165;
constexpr int kCell = 60;
constexpr int kOfferTop = 668;  // the offered blocks: three slots of 160 pixels
constexpr int kOfferBottom = 832;
constexpr int kSlot = 160;

struct Rgb {
    int r, g, b;
};
const Rgb kFill{72, 190, 110};
const Rgb kTrack{48, 52, 64};

bool Near(const Rgb& a, const Rgb& b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Rgb FromHex(const std::string& hex) {
    const unsigned long v = std::stoul(hex, nullptr, 16);
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
            static_cast<int>(v & 0xff)};
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Picture Load(const std::string& path) {
    Picture p(IMG_Load(path.c_str()));
    if (p && p->format->format != SDL_PIXELFORMAT_RGBA32) {
        p.reset(SDL_ConvertSurfaceFormat(p.get(), SDL_PIXELFORMAT_RGBA32, 0));
    }
    return p;
}

Rgb At(const SDL_Surface& s, int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch + x * 4;
    return {p[0], p[1], p[2]};
}

// The screenshots the launch wrote, in order, with the output before each.
struct Shot {
    std::string path;
    std::string before;  // the output up to the screenshot's line
};
std::vector<Shot> ShotsOf(const std::string& output) {
    std::vector<Shot> shots;
    const std::string mark = "Window: screenshot ";
    for (std::size_t at = output.find(mark); at != std::string::npos;
         at = output.find(mark, at + 1)) {
        const std::size_t start = at + mark.size();
        const std::size_t end = output.find(" at frame ", start);
        shots.push_back({output.substr(start, end - start), output.substr(0, at)});
    }
    return shots;
}

// Left clicks at window pixels, sent through the X server by xdotool.
bool ClickAll(const std::vector<std::pair<int, int>>& points) {
    std::string command = "xdotool search --sync --name '" + std::string(kTitle) + "'";
    for (const auto& [x, y] : points) {
        command += " mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) +
                   " click 1 sleep 0.05";
    }
    return vesk::test::RunCommand(command, true).exitCode == 0;
}

std::pair<int, int> CellCentre(int row, int col) {
    return {kBoardLeft + (col - 1) * kCell + kCell / 2, kBoardTop + (row - 1) * kCell + kCell / 2};
}

std::pair<int, int> SlotCentre(int slot) {
    return {kBoardLeft + (slot - 1) * kSlot + kSlot / 2, (kOfferTop + kOfferBottom) / 2};
}

class WholeLaunchWindow : public vesk::test::WholeLaunchFixture {
protected:
    void SetUp() override {
        if (vesk::test::XvfbServer::Binary().empty()) {
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs xvfb)";
        }
        WholeLaunchFixture::SetUp();
        std::string error;
        ASSERT_TRUE(m_xvfb.Start(error)) << error;
        setenv("DISPLAY", m_xvfb.display().c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
    }
    std::vector<std::string> InWindow(std::vector<std::string> extra) const {
        extra.insert(extra.end(), {"--window", "sdl"});
        return extra;
    }
    // The board the game logged last before `text`: 64 colours, row by row.
    static std::vector<Rgb> LastBoard(const std::string& text) {
        const std::size_t at = text.rfind("board ");
        std::vector<Rgb> cells;
        if (at == std::string::npos) {
            return cells;
        }
        std::istringstream line(text.substr(text.find(": ", at) + 2));
        std::string hex;
        while (cells.size() < 64 && line >> hex) {
            cells.push_back(FromHex(hex));
        }
        return cells;
    }

    vesk::test::XvfbServer m_xvfb;
};

TEST_F(WholeLaunchWindow, TheDownloadAndTheGameAreDrawnAsTheLaunchLogsThem) {
    if (vesk::test::NginxServer::Binary().empty()) {
        GTEST_SKIP() << "nginx is not installed";
    }
    // The archive trickles in, so the bar is seen part filled.
    const fs::path nginxWork = Work() / "nginx";
    fs::create_directories(nginxWork);
    const fs::path include = Work() / "cdn.conf";
    std::ofstream(include) << "location /slow/ {\n  alias " << CdnRoot().string()
                           << "/;\n  limit_rate 96k;\n}\n";
    vesk::test::NginxServer nginx(CdnRoot(), nginxWork, include);
    // The patch server's own certificate, which the launcher trusts.
    nginx.UseTls(Work() / "tls/server.pem", Work() / "tls/server.key");
    std::string error;
    ASSERT_TRUE(nginx.Start(error)) << error;
    std::string big(160 * 1024, '\0');
    std::mt19937 random(3);
    for (char& c : big) {
        c = static_cast<char>(random() & 0xff);
    }
    // No game code in the patch: the shipped sample game plays itself.
    BuildPatch("1.0.1", MakeDataDir("empty", {}), MakeDataDir("v101", {{"art/big.bin", big}}), {},
               nginx.Url("slow"));
    std::vector<std::string> args =
        InWindow({"--game-arg", "auto=1", "--game-arg", "delay=0.1", "--game-arg", "moves=8",
                  "--screenshot", (Work() / "shot-{frame}.png").string()});
    for (int frame = 15; frame <= 6000; frame += 15) {
        args.insert(args.end(), {"--screenshot-frame", std::to_string(frame)});
    }
    const LaunchRun run = Launch(args);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(run, "vesk-launcher: window sdl")) << run.output;

    int previousFill = -1;
    bool sawUnpacking = false;
    int partFilled = 0;
    int boardsChecked = 0;
    for (const Shot& shot : ShotsOf(run.output)) {
        SCOPED_TRACE(shot.path);
        const Picture picture = Load(shot.path);
        ASSERT_NE(picture, nullptr) << IMG_GetError();
        ASSERT_EQ(picture->w, 540);
        const bool inGame = shot.before.find(vesk::test::kShippedCodeLine) != std::string::npos;
        if (!inGame) {
            int fill = 0;
            int track = 0;
            for (int x = kBarLeft; x < kBarLeft + kBarWidth; ++x) {
                fill += Near(At(*picture, x, kBarRow), kFill) ? 1 : 0;
                track += Near(At(*picture, x, kBarRow), kTrack) ? 1 : 0;
            }
            if (fill + track < kBarWidth - 4) {
                continue;  // the bar is not up yet
            }
            // The bar never goes back while the one archive comes in, nor
            // while it is unpacked (a view of its own, from 0 again).
            const bool unpacking = shot.before.find("Launcher: unpacking") != std::string::npos;
            if (unpacking && !sawUnpacking) {
                sawUnpacking = true;
                previousFill = -1;
            }
            EXPECT_GE(fill, previousFill);
            previousFill = fill;
            partFilled += !unpacking && fill > kBarWidth / 20 && fill < kBarWidth * 19 / 20 ? 1 : 0;
            continue;
        }
        const std::vector<Rgb> board = LastBoard(shot.before);
        if (board.size() != 64) {
            continue;  // before the first move
        }
        for (int r = 1; r <= 8; ++r) {
            for (int c = 1; c <= 8; ++c) {
                const auto [x, y] = CellCentre(r, c);
                const Rgb want = board[static_cast<std::size_t>((r - 1) * 8 + c - 1)];
                const Rgb got = At(*picture, x, y);
                EXPECT_TRUE(Near(got, want)) << "row " << r << " column " << c << ": " << got.r
                                             << "," << got.g << "," << got.b;
            }
        }
        ++boardsChecked;
    }
    EXPECT_GT(partFilled, 0) << run.output;
    EXPECT_GT(boardsChecked, 0) << run.output;
}

TEST_F(WholeLaunchWindow, AClickAnswersTheStoreDialogAndClosingTheWindowEndsTheLaunch) {
    WriteRecord({{"state", 1},
                 {"patchlist", Json::array()},
                 {"mincsversion", "2"},
                 {"appstoreurl", "https://store.example/vesk"}});
    bool clicked = false;
    bool closed = false;
    const std::string display = m_xvfb.display();
    const auto drive = [&](const std::string& output) {
        if (!clicked && output.find("offering the store page") != std::string::npos) {
            // The dialog's "Later" button (dismiss).
            clicked = ClickAll({{157, 596}});
        }
        if (clicked && !closed && output.find(vesk::test::kShippedCodeLine) != std::string::npos) {
            closed = vesk::test::CloseXWindow(display, kTitle);
        }
        return false;  // the launcher ends by itself
    };
    const LaunchRun run = Launch(InWindow({}), drive, SIGTERM);
    ASSERT_TRUE(clicked) << run.output;
    ASSERT_TRUE(closed) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const Json report = Report();
    EXPECT_EQ(report["states"], Json::array({1, 10, 7, 8})) << run.output;
    EXPECT_EQ(report["storeOpened"], false);
    EXPECT_EQ(report["exit"], "quit");
    EXPECT_TRUE(Has(run, "a person plays")) << run.output;
}

TEST_F(WholeLaunchWindow, AScriptedRoundOfClicksReachesAKnownScore) {
    WriteRecord({{"state", 1}, {"patchlist", Json::array()}});
    bool played = false;
    bool closed = false;
    const std::string display = m_xvfb.display();
    // Each offered block in turn (the rest move up to the first slot), put
    // on three quarters of the empty board; a click on a full place is
    // refused and keeps the block picked.
    const std::vector<std::pair<int, int>> clicks = {
        SlotCentre(1), CellCentre(1, 1),                    // the first block at the corner
        SlotCentre(1), CellCentre(1, 1), CellCentre(1, 5),  // refused on it, then beside it
        SlotCentre(1), CellCentre(5, 1)};
    const auto drive = [&](const std::string& output) {
        if (!played && output.find("a person plays") != std::string::npos) {
            played = ClickAll(clicks);
        }
        if (played && !closed && output.find(" over (all moves played)") != std::string::npos) {
            closed = vesk::test::CloseXWindow(display, kTitle);
        }
        return false;
    };
    const LaunchRun run =
        Launch(InWindow({"--game-arg", "seed=1", "--game-arg", "moves=3"}), drive, SIGTERM);
    ASSERT_TRUE(played) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Seed 1 offers a bar of four, a post of two and an ell: 4 + 2 + 4 cells.
    EXPECT_TRUE(Has(run, "offer: bar4 post2 ell")) << run.output;
    EXPECT_TRUE(Has(run, "refused: post2 at row 1 column 1")) << run.output;
    EXPECT_TRUE(Has(run, "move 3: ell at row 5 column 1, 0 lines, score 10")) << run.output;
    EXPECT_TRUE(Has(run, "block puzzle 1.0.0 over (all moves played): 3 moves, score 10,"))
        << run.output;
}

}  // namespace
