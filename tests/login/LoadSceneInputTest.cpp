/*
 * Checks the login scene's text handlers, the clearing of its two forms and its random strings.
 * The tests work on the loaded LoadScene object directly, calling its methods through `scene` and
 * reading the button through `enter`, with no simulated typing.
 */
#include <functional>
#include <set>

#include "LoginFixture.h"
#include "engine/Random.h"

namespace LoginTest {
namespace {

struct LoadSceneInputTest : LoginFixture {
    void SetUp() override {
        LoginFixture::SetUp();
        // LoginFixture::SetUp registers the scenes, so it has to run before this load, which fills
        // `scene` and `enter`.
        LoadLogin();
    }
};

TEST_F(LoadSceneInputTest, EmptyInputKeepsTheEarlierValueAndTheTwoFormHandlersMakeEnterUsable) {
    struct Case {
        const char* handler;
        void (LoadScene::*call)(const std::string&);
        std::string LoadScene::*value;
        bool makesEnterUsable;
    };
    const Case cases[] = {
        {"NameInputBoxChanges", &LoadScene::NameInputBoxChanges, &LoadScene::inputEmail, false},
        {"InputBoxChanged", &LoadScene::InputBoxChanged, &LoadScene::inputEmail, true},
        {"PasswordInputBoxChanges", &LoadScene::PasswordInputBoxChanges, &LoadScene::password, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // The rows share one scene, and the first two write the same field. Without this reset,
        // text left by the first row would let the second pass without storing anything.
        scene->inputEmail.clear();
        scene->password.clear();
        enter->interactable = false;
        std::invoke(c.call, scene, "typed@example.com");
        std::invoke(c.call, scene, "");
        EXPECT_EQ(scene->*c.value, "typed@example.com");
        EXPECT_EQ(enter->interactable, c.makesEnterUsable);
    }
}

TEST_F(LoadSceneInputTest, ClearingOneFormLeavesTheOtherAlone) {
    for (auto [signInCount, signUpCount] : {std::pair{3, 1}, std::pair{1, 3}, std::pair{0, 2}}) {
        SCOPED_TRACE(std::to_string(signInCount) + " sign-in fields, " + std::to_string(signUpCount) +
                     " sign-up fields");
        Engine::Node* form = runtime.CreateNode("Form");
        // The lists hold raw pointers to the previous round's fields, so they are emptied before a
        // new form fills them. With {3, 1}, F0 to F2 become sign-in fields and F3 the sign-up
        // field; {0, 2} covers clearing an empty list.
        scene->signInTextBoxes.clear();
        scene->signUpTextBoxes.clear();
        for (int i = 0; i < signInCount + signUpCount; ++i) {
            auto* field = form->CreateChild("F" + std::to_string(i))->AddComponent<Engine::InputField>();
            field->SetTextWithoutNotify("text " + std::to_string(i));
            (i < signInCount ? scene->signInTextBoxes : scene->signUpTextBoxes).push_back(field);
        }
        scene->ClearSignInTexts();
        for (auto* field : scene->signInTextBoxes) EXPECT_EQ(field->GetText(), "");
        for (auto* field : scene->signUpTextBoxes) EXPECT_NE(field->GetText(), "");

        scene->ClearSignUpTexts();
        for (auto* field : scene->signUpTextBoxes) EXPECT_EQ(field->GetText(), "");
        runtime.Destroy(form);
        runtime.Step(0.02f);
    }
}

TEST_F(LoadSceneInputTest, RandomStringsHaveTheAskedLengthAndUseEveryCharacterOfTheAlphabetOnly) {
    runtime.GetRandom().Seed(7);
    EXPECT_EQ(LoadScene::RandomString(0), "");
    EXPECT_EQ(LoadScene::RandomString(-3), "");
    // With 36 characters, 3600 draws give about 100 of each, so a missing one points to the
    // alphabet and not to chance. The set sorts them, digits before capitals.
    const std::string drawn = LoadScene::RandomString(3600);
    ASSERT_EQ(drawn.size(), 3600u);
    const std::set<char> seen(drawn.begin(), drawn.end());
    EXPECT_EQ(std::string(seen.begin(), seen.end()), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

}  // namespace
}  // namespace LoginTest
