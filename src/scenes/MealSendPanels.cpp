/*
 * Builds the camera view and the panels that follow a send, all hidden, and ties them together
 * through pointers in one MealSendPanels. Each builder makes its nodes and records them in that
 * struct; the lists that show and hide panels are filled only after all four have run, because
 * they name nodes from several builders. A press on the shutter goes to a UIButtonScript that
 * works on the feed, and the confirmation's OK goes to a second script that closes everything.
 */
#include "scenes/MealSendPanels.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "quests/PhotoTaken.h"
#include "quests/QuestSubmissionHijacker.h"
#include "quests/WebcamTest.h"
#include "scenes/QuestUi.h"
#include "scenes/UiKit.h"
#include "village/UIButtonScript.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;

void BuildCameraView(Node& window, MealSendPanels& panels) {
    Node& view = UiPanel(window, "CameraView", {0, 0}, {CanvasWidth, CanvasHeight}, {0.05f, 0.06f, 0.1f, 0.94f});
    UiIcon(view, "Body", {0, 80}, {900, 1260}, "Quests/camera_body");
    UiText(view, "Title", {0, 790}, {800, 70}, "Photo of your meal", 48, Color::White());
    // The screen of the camera body's picture.
    Node& feed = UiNode(view, "Feed", {0, 98}, {740, 770});
    auto* picture = feed.AddComponent<Engine::Image>();
    picture->raycastTarget = false;
    picture->color = Color::Clear();  // nothing until the camera gives a frame
    UiIcon(view, "Viewfinder", {0, 98}, {700, 525}, "Quests/viewfinder");
    Node& hint = UiText(view, "NoCameraHint", {0, 98}, {660, 400}, WebcamTest::NoCameraHint, 38, Color::White());
    hint.SetActive(false);
    auto* shutter = view.AddComponent<UIButtonScript>();
    // The script sits on the view but acts on the feed, the node that gets the WebcamTest further
    // down.
    shutter->GO = &feed;
    Engine::Button& shutterButton = UiSpriteButton(view, "BtnShutter", {0, -400}, {230, 230}, "Quests/shutter",
                                                   "SendPhoto", [shutter] { shutter->SendPhoto(); });
    shutterButton.GetNode()->SetActive(false);  // the camera shows it when started
    Node& dropHint = UiText(view, "DropHint", {0, -640}, {900, 60},
                            "No camera? Drop a picture of your meal onto the window.", 28, {0.85f, 0.88f, 0.95f, 1});
    dropHint.SetActive(false);
    // The close handler runs long after this function has returned, so it copies a pointer to the
    // node instead of referring to a local.
    Node* viewNode = &view;
    UiButton(view, "BtnCloseCamera", {330, -400}, {180, 100}, QuestGrey, "Close", "StopCamera", [shutter, viewNode] {
        // The camera is stopped while the view holding the feed is still active, and only then is
        // the view hidden.
        shutter->StopCamera();
        viewNode->SetActive(false);
    });
    auto* camera = feed.AddComponent<WebcamTest>();
    camera->button = shutterButton.GetNode();
    camera->noCameraHint = &hint;
    camera->dropHint = &dropHint;
    view.SetActive(false);
    panels.cameraView = &view;
    panels.feed = &feed;
    panels.shutter = shutter;
}

void BuildConfirmation(Node& window, MealSendPanels& panels) {
    Node& confirmation = UiPanel(window, "SentConfirmation", {0, 0}, {CanvasWidth, CanvasHeight}, Backdrop);
    UiIcon(confirmation, "Card", {0, -360}, {900, 520}, "Quests/sent");
    auto* hijacker = confirmation.AddComponent<QuestSubmissionHijacker>();
    hijacker->text = UiText(confirmation, "Text", {0, -370}, {820, 200}, "", 38, Ink).GetComponent<Engine::Text>();
    // Its list of panels to close stays empty here, as the reward and the photo are not built yet;
    // BuildMealSendPanels finds this script on the confirmation node and fills it.
    auto* ok = confirmation.AddComponent<UIButtonScript>();
    UiButton(confirmation, "BtnSentOk", {0, -540}, {260, 100}, QuestGreen, "OK", "CloseSentPanels",
             [ok] { ok->EnableDisableThese(); });
    confirmation.SetActive(false);
    panels.confirmation = &confirmation;
}

void BuildReward(Node& window, MealSendPanels& panels) {
    Node& reward = UiNode(window, "SentReward", {0, 80}, {600, 340});
    reward.AddComponent<Engine::Image>()->sprite = window.GetRuntime().LoadSprite("Quests/reward");
    // Child 4 shows the energy earned.
    UiText(reward, "Title", {0, 62}, {400, 40}, "You earned", 28, Ink);
    UiIcon(reward, "Icon", {-150, -22}, {100, 100}, "drawGift/5");
    UiText(reward, "Plus", {-70, -22}, {60, 90}, "+", 60, Ink);
    UiText(reward, "Caption", {140, -22}, {200, 60}, "energy", 40, Ink);
    // Counting from zero, Title is 0, Icon 1, Plus 2, Caption 3 and Amount 4, so a child added or
    // moved ahead of this one would change which node is child 4.
    UiText(reward, "Amount", {5, -22}, {90, 90}, "", 64, Ink);
    reward.SetActive(false);
    panels.reward = &reward;
}

void BuildPhoto(Node& window, MealSendPanels& panels) {
    Node& photo = UiPanel(window, "SentPhoto", {0, 540}, {540, 440}, Color::White());
    // 500 by 400 inside a panel of 540 by 440 leaves a white border of 20 on each side.
    Node& preview = UiNode(photo, "Preview", {0, 0}, {500, 400});
    preview.AddComponent<Engine::Image>()->raycastTarget = false;
    preview.AddComponent<PhotoTaken>();
    photo.SetActive(false);
    panels.photo = &photo;
}

}  // namespace

MealSendPanels BuildMealSendPanels(Node& window) {
    MealSendPanels panels;
    BuildCameraView(window, panels);
    BuildConfirmation(window, panels);
    BuildReward(window, panels);
    BuildPhoto(window, panels);
    panels.shutter->enableThese = {panels.confirmation, panels.reward, panels.photo};
    // The confirmation's OK closes what the send showed, the camera view included.
    auto* ok = panels.confirmation->GetComponent<UIButtonScript>();
    ok->disableThese = {panels.confirmation, panels.reward, panels.photo, panels.cameraView};
    return panels;
}

}  // namespace Scenes
