/*
 * Drives the camera view from start to stop. StartCamera and Update both go through OpenFeed, and
 * once a feed is open Update calls ShowFrame to put its pictures on the node's image. The started
 * flag says the view is wanted and feedOpen says a camera is really playing; the hints and the
 * retries follow from the two together. Update notices a feed that has ended and tries the first
 * listed device again, unless that device has just refused.
 */
#include "quests/WebcamTest.h"

#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "quests/PictureFit.h"

void WebcamTest::Awake() {
    if (const Engine::RectTransform* rect = GetNode()->GetRect()) box = rect->sizeDelta;
}

void WebcamTest::StartCamera() {
    started = true;
    devices = GetRuntime().GetWebCamera().Devices();
    if (!devices.empty()) {
        deviceName = devices.front().name;
        if (OpenFeed()) GetNode()->SetLocalScale(Engine::Vec3::One());
    } else if (!checkpermision) {
        // On a phone the first look may be the one that asks for the camera permission.
        checkpermision = true;
        // The flag set just above limits this to one repeat: if the list is still empty, the
        // second pass shows the hint. That pass also handles the button, hence the return.
        StartCamera();
        return;
    } else {
        ShowHint(NoCameraHint);
    }
    if (button) button->SetActive(true);
}

void WebcamTest::StopCamera() {
    if (feedOpen) GetRuntime().GetWebCamera().Stop();
    // Both flags must be down before ShowHint runs, because it also decides from them whether the
    // drop hint is shown. Forgetting failedDevice lets the next start try that camera again.
    feedOpen = false;
    started = false;
    failedDevice.clear();
    GetNode()->SetLocalScale(Engine::Vec3{});
    if (button) button->SetActive(false);
    ShowHint("");
}

bool WebcamTest::TakeSnapshot(const std::string& _SavePath) {
    Engine::WebCamera& camera = GetRuntime().GetWebCamera();
    Engine::Log& log = GetRuntime().GetLog();
    if (!feedOpen || !camera.IsPlaying()) {
        log.Warning("WebcamTest.TakeSnapshot: no camera feed is open; no photo is written");
        return false;
    }
    const Engine::Picture frame = camera.CurrentFrame(static_cast<int>(GetRuntime().GetTime().frameCount));
    if (!frame.Valid()) {
        log.Warning("WebcamTest.TakeSnapshot: the camera has given no picture yet; no photo is written");
        return false;
    }
    std::string error;
    if (!Engine::SavePng(frame, _SavePath, &error)) {
        log.Error("WebcamTest.TakeSnapshot: cannot write " + _SavePath + ": " + error);
        return false;
    }
    ++_CaptureCounter;
    return true;
}

void WebcamTest::Update() {
    Engine::WebCamera& camera = GetRuntime().GetWebCamera();
    devices = camera.Devices();
    if (!started) return;
    // A success cleared failedDevice, so a feed that stops is reopened once in this same pass; if
    // that fails, the name is remembered and the attempts end.
    if (feedOpen && !camera.IsPlaying()) feedOpen = false;
    ShowDropHint();
    if (!feedOpen) {
        // A camera plugged in or a picture dropped while the view is open is taken at once;
        // one that failed to open is not tried again every frame.
        if (devices.empty() || devices.front().name == failedDevice) return;
        deviceName = devices.front().name;
        if (OpenFeed()) GetNode()->SetLocalScale(Engine::Vec3::One());
        return;
    }
    ShowFrame();
}

bool WebcamTest::OpenFeed() {
    Engine::WebCamera& camera = GetRuntime().GetWebCamera();
    if (!camera.Play(deviceName, RequestedWidth, RequestedHeight, RequestedFramesPerSecond)) {
        feedOpen = false;
        failedDevice = deviceName;
        ShowHint(camera.LastError());
        return false;
    }
    feedOpen = true;
    failedDevice.clear();
    // Zero makes the first frame due at once, even if an earlier feed had set a later time.
    nextFrameAt = 0;
    ShowHint("");
    ShowFrame();
    return true;
}

void WebcamTest::ShowFrame() {
    const double now = GetRuntime().GetTime().unscaledTime;
    if (now < nextFrameAt) return;
    Engine::Picture frame =
        GetRuntime().GetWebCamera().CurrentFrame(static_cast<int>(GetRuntime().GetTime().frameCount));
    auto* image = GetNode()->GetComponent<Engine::Image>();
    if (!frame.Valid() || !image) return;
    // At 12 frames a second the next picture is due about 0.083 s later. The time moves on only
    // after a valid frame, so a camera still warming up is asked again on the next update.
    nextFrameAt = now + 1.0 / RequestedFramesPerSecond;
    // The size is read before the frame is moved into the sprite.
    const int width = frame.width;
    const int height = frame.height;
    image->sprite = Engine::Sprite::FromPicture("WebCam", std::move(frame));
    image->color = Engine::Color::White();
    Quests::FitPicture(*GetNode(), box, width, height);
}

void WebcamTest::ShowDropHint() {
    if (dropHint) dropHint->SetActive(started && !feedOpen);
}

void WebcamTest::ShowHint(const std::string& why) {
    ShowDropHint();
    if (!noCameraHint) return;
    noCameraHint->SetActive(!why.empty());
    if (auto* text = noCameraHint->GetComponent<Engine::Text>(); text && !why.empty()) text->text = why;
}
