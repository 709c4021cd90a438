#include <gtest/gtest.h>

#include "GameRootFixture.h"
#include "engine/InputField.h"
#include "village/PlayerInfoWnd.h"

namespace {

using VillageTesting::GameRootScene;

struct PlayerInfoWndTest : GameRootScene {
    PlayerInfoWnd* wnd = nullptr;
    Engine::InputField* field = nullptr;

    void SetUp() override {
        GameRootScene::SetUp();
        if (HasFatalFailure()) return;
        runtime.Build([&] {
            Engine::Node* node = runtime.CreateNode("PlayerInfoWnd");
            wnd = node->AddComponent<PlayerInfoWnd>();
            wnd->txtName = Counter(node, "txtName");
            wnd->txtId = Counter(node, "txtId");
            wnd->txtCoinNum = Counter(node, "txtCoinNum");
            wnd->normalName = node->CreateChild("normalName");
            wnd->inputField = node->CreateChild("inputField");
            field = wnd->inputField->AddComponent<Engine::InputField>();
            field->onEndEdit.AddListener("InputBoxChangeEnd", [this](const std::string& text) {
                wnd->InputBoxChangeEnd(text);
            });
            wnd->inputField->SetActive(false);
            node->SetActive(false);
        });
    }
};

TEST_F(PlayerInfoWndTest, OpenWndShowsTheRecordsNameIdAndCoins) {
    Record()->coin = 37.5;
    wnd->OpenWnd();
    EXPECT_TRUE(wnd->GetNode()->ActiveSelf());
    EXPECT_EQ(wnd->gameRoot, root);
    EXPECT_EQ(TextOf(wnd->txtName), Record()->playerName.value_or(""));
    EXPECT_EQ(TextOf(wnd->txtId), playerId);
    EXPECT_EQ(TextOf(wnd->txtCoinNum), "37.5");
}

TEST_F(PlayerInfoWndTest, TheNameChangeSwapsTheFieldsAndSavesAnyTextTheEmptyOneIncluded) {
    wnd->OpenWnd();
    for (const std::string name : {"Chef Ann", ""}) {
        SCOPED_TRACE(name);
        wnd->BtnChangeName();
        EXPECT_TRUE(wnd->inputField->ActiveSelf());
        EXPECT_FALSE(wnd->normalName->ActiveSelf());
        field->SetTextAndNotify(name);
        backend->sets.clear();
        field->EndEdit();
        EXPECT_EQ(TextOf(wnd->txtName), name);
        EXPECT_EQ(Record()->playerName, std::optional<std::string>(name));
        EXPECT_EQ(PlayerWrites(), 1);
        EXPECT_FALSE(wnd->inputField->ActiveSelf());
        EXPECT_TRUE(wnd->normalName->ActiveSelf());
    }
    Settle();
    EXPECT_EQ(Stored().playerName, std::optional<std::string>(""));
}

}  // namespace
