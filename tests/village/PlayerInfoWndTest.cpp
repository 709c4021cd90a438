/*
 * Exercises the player's profile window: the texts it shows, renaming, hiding and signing out. The
 * fixture builds the nodes by hand and wires the input field's end-of-edit event to the window, so
 * a rename runs through the same chain as real typing, from the field to the window to the record
 * and the backend. The guest check and the sign-out are replaced by lambdas over fixture members,
 * which lets a test choose the kind of player and count the sign-outs.
 */
#include <gtest/gtest.h>

#include "GameRootFixture.h"
#include "engine/InputField.h"
#include "village/PlayerInfoWnd.h"

namespace {

using VillageTesting::GameRootScene;

struct PlayerInfoWndTest : GameRootScene {
    PlayerInfoWnd* wnd = nullptr;
    Engine::InputField* field = nullptr;
    bool guest = false;
    int signOuts = 0;

    void SetUp() override {
        GameRootScene::SetUp();
        // Stops here if the base scene failed, because a fatal assertion there does not end this
        // function.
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
            // Without this listener EndEdit would never reach the window and no rename would be
            // saved.
            field->onEndEdit.AddListener("InputBoxChangeEnd",
                                         [this](const std::string& text) { wnd->InputBoxChangeEnd(text); });
            wnd->inputField->SetActive(false);
            wnd->noName = node->CreateChild("noName");
            wnd->signOutConfirm = node->CreateChild("confirm");
            wnd->signOutConfirm->SetActive(false);
            // Reads the member at the moment of the call, so a test can change guest after the
            // window is built.
            wnd->playsAsGuest = [this] { return guest; };
            wnd->signOut = [this] { ++signOuts; };
            // Starts hidden, so that an active window after OpenWnd is the result of that call.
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
    // A friend's raid arriving while the window is open shows on the next frame.
    PlayerData raided = *Record();
    raided.coin = 12;
    Data().PlayerDataListener(playerId, ToJson(raided));
    runtime.Step(0.02f);
    EXPECT_EQ(TextOf(wnd->txtCoinNum), "12");
}

TEST_F(PlayerInfoWndTest, TheNameChangeSwapsTheFieldsAndSavesAnyTextTheEmptyOneIncluded) {
    wnd->OpenWnd();
    // The empty name comes second, so it has to replace a real one. It is stored as an optional
    // holding an empty string, which is not the same as having no name.
    for (const std::string name : {"Chef Ann", ""}) {
        SCOPED_TRACE(name);
        wnd->BtnChangeName();
        EXPECT_TRUE(wnd->inputField->ActiveSelf());
        EXPECT_FALSE(wnd->normalName->ActiveSelf());
        field->SetTextAndNotify(name);
        // Cleared after the typing and just before the edit ends, so the single write counted
        // below belongs to EndEdit.
        backend->sets.clear();
        field->EndEdit();
        EXPECT_EQ(TextOf(wnd->txtName), name);
        EXPECT_EQ(Record()->playerName, std::optional<std::string>(name));
        EXPECT_EQ(PlayerWrites(), 1);
        EXPECT_FALSE(wnd->inputField->ActiveSelf());
        EXPECT_TRUE(wnd->normalName->ActiveSelf());
        EXPECT_EQ(wnd->noName->ActiveSelf(), name.empty());
    }
    Settle();
    EXPECT_EQ(Stored().playerName, std::optional<std::string>(""));
}

TEST_F(PlayerInfoWndTest, TheRenameFieldOpensWithTheCurrentNameAndAsksForTheKeyboard) {
    Record()->playerName = "Chef Ann";
    wnd->OpenWnd();
    // Text from an earlier edit must not show up when the field opens again.
    field->SetTextWithoutNotify("left over");
    wnd->BtnChangeName();
    EXPECT_EQ(field->GetText(), "Chef Ann");
    EXPECT_TRUE(field->TakeActivationRequest()) << "the first typing would be lost";
    EXPECT_FALSE(wnd->noName->ActiveSelf());

    // A first name is the sign-up's e-mail, longer than a new name may be: it opens whole.
    const std::string email = "guestEEQAM6QCUW@guest.mealvillage.dev";
    Record()->playerName = email;
    wnd->BtnChangeName();
    EXPECT_EQ(field->GetText(), email);
    backend->sets.clear();
    field->EndEdit();
    EXPECT_EQ(Record()->playerName, std::optional<std::string>(email)) << "confirming unchanged changed the name";
    wnd->BtnChangeName();
    // The address is 37 characters long, so 50 typed letters are cut to 37. A fixed shorter limit
    // would have cut the address itself when the field opened.
    field->SetTextAndNotify(std::string(50, 'x'));
    EXPECT_EQ(field->GetText(), std::string(email.size(), 'x')) << "the field's limit follows the name it opened on";
}

TEST_F(PlayerInfoWndTest, AnEmptyNameShowsTheNoNameLine) {
    // The named player comes second, so the line must also be switched off again and not only on.
    for (const std::string name : {"", "Chef Ann"}) {
        Record()->playerName = name;
        wnd->OpenWnd();
        EXPECT_EQ(wnd->noName->ActiveSelf(), name.empty()) << name;
        wnd->Hide();
    }
}

TEST_F(PlayerInfoWndTest, HidingTheWindowLeavesNothingOfThePlayerAndRenamesNoOne) {
    Record()->playerName = "Chef Ann";
    Record()->coin = 1234;
    wnd->OpenWnd();
    wnd->BtnChangeName();
    // Typed but not confirmed: Hide has to discard this text, and closing the field must not count
    // as the end of an edit, or the player would be renamed to it.
    field->SetTextAndNotify("half typed");
    backend->sets.clear();

    wnd->Hide();  // as the sign-out does
    for (Engine::Node* text : {wnd->txtName, wnd->txtId, wnd->txtCoinNum}) EXPECT_EQ(TextOf(text), "") << text->Name();
    EXPECT_EQ(field->GetText(), "");
    EXPECT_FALSE(wnd->inputField->ActiveSelf());
    EXPECT_TRUE(wnd->normalName->ActiveSelf());
    EXPECT_EQ(Record()->playerName, std::optional<std::string>("Chef Ann"));
    EXPECT_EQ(PlayerWrites(), 0);

    // Hiding cleared the texts and not the record, so opening again has to fill them anew.
    wnd->OpenWnd();
    EXPECT_EQ(TextOf(wnd->txtCoinNum), "1234");
}

TEST_F(PlayerInfoWndTest, AGuestIsAskedBeforeSigningOutAnyoneElseIsNot) {
    struct Case {
        bool guest;
        bool asked;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        guest = c.guest;
        // The counter belongs to the fixture and runs on through the loop, so each case starts it
        // from zero.
        signOuts = 0;
        wnd->OpenWnd();
        wnd->BtnSignOut();
        EXPECT_EQ(wnd->signOutConfirm->ActiveSelf(), c.asked) << "guest " << c.guest;
        // A guest's press only opens the question and signs nobody out yet; any other player is
        // signed out at once.
        EXPECT_EQ(signOuts, c.asked ? 0 : 1) << "guest " << c.guest;
        wnd->Hide();
        EXPECT_FALSE(wnd->signOutConfirm->ActiveSelf()) << "a question left open goes with the window";
    }
}

}  // namespace
