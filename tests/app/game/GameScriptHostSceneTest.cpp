// host.scene from the game code's side: the objects the code made, laid
// out, coloured, labelled and hidden from Lua and looked at from C++; clicks
// and keys handed in as a renderer hands them (UiInput) reaching the code's
// handlers, and no longer once the module is released; ids of objects that
// have gone reading as gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game/GameScriptHost.h"
#include "framework/data/PlayerPrefsTool.h"
#include "framework/util/GameObjectCreator.h"
#include "runtime/GameObject.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/RectTransform.h"
#include "runtime/ui/Shown.h"
#include "runtime/ui/Text.h"
#include "runtime/ui/UiInput.h"
#include "tests/fixtures/EngineFixture.h"

namespace {

using Engine::Framework::PlayerPrefsTool;

// "view.prefab": a root with a Board (image) and a ScoreText (text) below
// it; "cell.prefab": one image with a Piece (image) inside.
class SceneResources : public IGameResources {
public:
    // Answers before it returns, with a null text, which stands for a failed load. The scripts
    // here load no text, so nothing more is needed.
    void LoadResource(const std::string& path, const OnTextLoaded& onLoaded, bool, bool) override {
        onLoaded(path, nullptr);
    }
    void ReleaseResource(const std::string&) override {}
    void UnLoadResource(const std::string&) override {}
    // Builds the named template as live objects and hands back its root, or null for a path it
    // does not know. The object names matter: the tests look up "view", "Board/cell", "ScoreText"
    // and "Piece" by them.
    rt::GameObject* Instantiate(const std::string& path) override {
        using Engine::Framework::GameObjectCreator;
        // The return type is spelled out because a lambda without one would deduce a value and
        // copy the object; the reference lets a component be added to the child in the same
        // expression.
        const auto childOf = [](rt::GameObject& parent, const char* name) -> rt::GameObject& {
            rt::GameObject& child = GameObjectCreator::New(name, "test");
            child.transform().SetParent(&parent.transform(), false);
            return child;
        };
        if (path == "view.prefab") {
            rt::GameObject& view = GameObjectCreator::New("view", "test");
            childOf(view, "Board").AddComponent<rt::Image>();
            childOf(view, "ScoreText").AddComponent<rt::Text>();
            return &view;
        }
        if (path == "cell.prefab") {
            rt::GameObject& cell = GameObjectCreator::New("cell", "test");
            cell.AddComponent<rt::Image>();
            childOf(cell, "Piece").AddComponent<rt::Image>();
            return &cell;
        }
        return nullptr;
    }
};

class GameScriptHostSceneTest : public vesk::test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        OpenDebugLog();
        Step();
        m_vm = std::make_shared<rt::ScriptVm>();
        GameScriptHost::Options options;
        options.resources = std::make_shared<SceneResources>();
        options.requestQuit = [] {};
        m_host = GameScriptHost::Install(*m_vm, std::move(options));
    }
    // The input object is reached through Get() by one test after another, and the fixture still
    // holds the host here. Empty handlers are put in so that no later click or key leads back into
    // this test's host.
    void TearDown() override {
        rt::UiInput::Get().SetHandlers({}, {});
        EngineFixture::TearDown();
    }
    // Gives back the chunk's failure, empty when it ran through, so a failed assert in the Lua
    // code shows up as a non-empty result. The returned table is released at once, while handlers
    // the chunk registered stay with the host.
    std::string Run(const std::string& code) {
        rt::ScriptRef module;
        const rt::Status status = m_vm->LoadModule("test", code + "\nreturn {}", &module);
        m_vm->Release(module);
        return status.message();
    }
    static rt::GameObject& Named(const char* name) {
        rt::GameObject* found = rt::Engine::Get().world().Find(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    std::shared_ptr<rt::ScriptVm> m_vm;
    std::shared_ptr<GameScriptHost> m_host;
};

TEST_F(GameScriptHostSceneTest, TheCodeLaysOutColoursLabelsAndHidesWhatItMade) {
    // The chunk's ids are locals and end with it, so the C++ checks below find the objects again
    // by name and path. A refused attach or color answers false: here for a parent put inside its
    // own child and for an object without an image.
    ASSERT_EQ(Run("local view = host.res.instantiate('view.prefab')\n"
                  "local board = host.scene.find(view, 'Board')\n"
                  "local score = host.scene.find(view, 'ScoreText')\n"
                  "local cell = host.res.instantiate('cell.prefab')\n"
                  "assert(host.scene.attach(cell, board))\n"
                  "assert(not host.scene.attach(board, cell), 'a parent inside its child')\n"
                  "assert(host.scene.rect(cell, { anchorMin = { 0.25, 0.5 },"
                  "  anchorMax = { 0.5, 0.75 }, offsetMin = { 3, 3 } }))\n"
                  "assert(host.scene.color(cell, 1, 0, 0.5))\n"
                  "assert(not host.scene.color(score, 1, 1, 1), 'a text has no image')\n"
                  "assert(host.scene.text(score, 'Score 7'))\n"
                  "assert(host.scene.find(view, 'Missing') == nil)\n"
                  "assert(host.scene.show(score, false))\n"),
              "");
    rt::GameObject& view = Named("view");
    // The path resolves only if attach really moved the cell from the root to below Board.
    rt::Transform* cellAt = view.transform().Find("Board/cell");
    ASSERT_NE(cellAt, nullptr);
    const rt::GameObject& cell = cellAt->gameObject();
    const auto* rect = cell.GetComponent<rt::RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->anchorMin, (rt::Vector2{0.25f, 0.5f}));
    EXPECT_EQ(rect->anchorMax, (rt::Vector2{0.5f, 0.75f}));
    EXPECT_EQ(rect->offsetMin, (rt::Vector2{3, 3}));
    EXPECT_EQ(rect->offsetMax, (rt::Vector2{0, 0}));  // untouched
    const rt::Color colour = cell.GetComponent<rt::Image>()->color;
    // The script gave red, green and blue; alpha reads 1 without having been passed.
    EXPECT_EQ((std::vector<float>{colour.r, colour.g, colour.b, colour.a}),
              (std::vector<float>{1, 0, 0.5f, 1}));
    const rt::GameObject& score = view.transform().Find("ScoreText")->gameObject();
    EXPECT_EQ(score.GetComponent<rt::Text>()->text, "Score 7");
    EXPECT_FALSE(rt::IsShownSelf(score.transform()));

    // A layout member that is not {x, y} is the calling code's error.
    EXPECT_NE(Run("local cell = host.res.instantiate('cell.prefab')\n"
                  "host.scene.rect(cell, { pivot = { 1 } })\n")
                  .find("pivot must be {x, y}"),
              std::string::npos);
}

TEST_F(GameScriptHostSceneTest, IdsOfObjectsThatWentReadAsGone) {
    // The checks run in the same chunk as the destroy, with no frame in between, so the ids of the
    // cell and of its child must read as gone at once. The calls answer false or nil; an error
    // would make the result non-empty.
    ASSERT_EQ(Run("local cell = host.res.instantiate('cell.prefab')\n"
                  "local piece = host.scene.find(cell, 'Piece')\n"
                  "host.res.destroy(cell)\n"
                  "assert(host.scene.color(cell, 0, 1, 0) == false)\n"
                  "assert(host.scene.color(piece, 0, 1, 0) == false)\n"
                  "assert(host.scene.find(cell, 'Piece') == nil)\n"
                  "assert(host.scene.onClick(piece, function() end) == false)\n"
                  "assert(host.scene.color(12345, 0, 1, 0) == false, 'never an object')\n"),
              "");
}

TEST_F(GameScriptHostSceneTest, ClicksAndKeysReachTheCodeUntilTheModuleIsReleased) {
    ASSERT_EQ(Run("local cell = host.res.instantiate('cell.prefab')\n"
                  "local other = host.res.instantiate('cell.prefab')\n"
                  "host.scene.onClick(cell, function(id)\n"
                  "  host.prefs.setInt('clicks', host.prefs.getInt('clicks', 0) + 1)\n"
                  "  host.prefs.setBool('ownId', id == cell)\n"
                  "end)\n"
                  "host.scene.onClick(other, function() error('boom') end)\n"
                  "host.scene.onKey(function(key)\n"
                  "  host.prefs.setString('keys', host.prefs.getString('keys', '') .. key)\n"
                  "end)\n"),
              "");
    rt::UiInput& input = rt::UiInput::Get();
    std::vector<rt::GameObject*> cells;
    // Both cells carry the same name, so a lookup by name could not tell them apart. The checks
    // rely on the roots coming in order of creation: index 0 must be the cell with the counting
    // handler, index 1 the one whose handler raises an error.
    engine().world().GetRootObjects(cells);
    std::erase_if(cells, [](const rt::GameObject* o) { return o->name() != "cell"; });
    ASSERT_EQ(cells.size(), 2u);
    rt::GameObject& piece = cells[0]->transform().Find("Piece")->gameObject();
    input.DeliverClick(piece);  // inside the cell: the cell's handler
    input.DeliverClick(*cells[0]);
    input.DeliverKey("a");
    input.DeliverKey("left");
    // One click came through the child and one directly, hence 2. ownId is overwritten by each
    // click, so it tells about the second.
    EXPECT_EQ(PlayerPrefsTool::GetInt("clicks"), 2);
    EXPECT_TRUE(PlayerPrefsTool::GetBool("ownId"));
    EXPECT_EQ(PlayerPrefsTool::GetString("keys"), "aleft");
    // A failing handler is logged; the frame goes on.
    input.DeliverClick(*cells[1]);
    EXPECT_TRUE(m_console.Contains("[script] scene click failed")) << "no failure line";

    // The objects and the input stay and only the host is shut down, so the same click and a new
    // key must leave the count at 2 and the keys at "aleft".
    m_host->Shutdown();
    input.DeliverClick(piece);
    input.DeliverKey("b");
    EXPECT_EQ(PlayerPrefsTool::GetInt("clicks"), 2);
    EXPECT_EQ(PlayerPrefsTool::GetString("keys"), "aleft");
}

TEST_F(GameScriptHostSceneTest, TheCodeKnowsWhetherAPersonIsThere) {
    for (const bool present : {false, true}) {
        rt::UiInput::Get().SetPlayerPresent(present);
        ASSERT_EQ(Run("host.prefs.setBool('player', host.scene.hasPlayer())"), "");
        EXPECT_EQ(PlayerPrefsTool::GetBool("player"), present);
    }
    // TearDown resets the handlers but not this flag, and the loop leaves it true.
    rt::UiInput::Get().SetPlayerPresent(false);
}

}  // namespace
