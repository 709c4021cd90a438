/*
 * Fetches a web picture and puts it on the element's image. SetImage and a watcher change only
 * record an address and raise isDownloadingImage; Update starts the download when none is running,
 * and the callback checks the answer before swapping the sprite. isDownloadingImage says a picture
 * is wanted, running that a fetch is unanswered, so an address set during a fetch waits for the
 * answer.
 */
#include "raid/ProfilePicture.h"

#include "cloud/FirebaseController.h"
#include "engine/GameLog.h"
#include "engine/Image.h"
#include "engine/ImageDownload.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Sprite.h"
#include "engine/WebAddress.h"
#include "village/ProfPicWatcher.h"

void ProfilePicture::SetImage(const std::string& s) {
    imageURL = s;
    SetImage();
}

void ProfilePicture::SetImage() { isDownloadingImage = !imageURL.empty(); }

void ProfilePicture::Update() {
    // changeCount starts at -1, so a watcher count of 0 already differs and loads the stored
    // picture on the first frame.
    if (watcher && watcher->changeCount != changeCount) {
        changeCount = watcher->changeCount;
        const auto record = FirebaseController::instance().playerData();
        imageURL = record && record->PPURL ? *record->PPURL : "";
        isDownloadingImage = true;
        if (imageURL.empty()) {
            isDownloadingImage = false;
            return;
        }
    }
    if (isDownloadingImage && !running) StartDownload();
}

void ProfilePicture::StartDownload() {
    const std::string address = imageURL;
    if (!allowedSchemes.contains(Engine::AddressScheme(address))) {
        isDownloadingImage = false;
        Engine::GameLog().Warning("ProfilePicture: \"" + Engine::ShownAddress(address) +
                                  "\" is not a web address (http or https); the picture stays as it is");
        return;
    }
    running = true;
    // The element may be gone before the answer comes, so the callback holds a reference it can
    // check instead of a bare this.
    Engine::ComponentRef<ProfilePicture> self = this;
    GetRuntime().GetImageDownload().Fetch(address, [self, address](Engine::DownloadResult result) {
        ProfilePicture* picture = self.Get();
        if (!picture) return;
        // Cleared before any return below; left set, it would block every later download.
        picture->running = false;
        // A newer address is fetched next frame; this picture is out of date.
        if (picture->imageURL != address) return;
        // Cleared on success and failure alike, so a bad address is not fetched again every frame.
        // The return above leaves it as it is, which lets Update fetch the newer address.
        picture->isDownloadingImage = false;
        if (!result.picture) {
            Engine::GameLog().Warning("ProfilePicture: " + result.error + "; the picture stays as it is");
            return;
        }
        if (result.picture->width > MaxSide || result.picture->height > MaxSide) {
            Engine::GameLog().Warning("ProfilePicture: the picture at " + Engine::ShownAddress(address) + " is " +
                                      std::to_string(result.picture->width) + "x" +
                                      std::to_string(result.picture->height) + " pixels, more than " +
                                      std::to_string(MaxSide) + " a side; the picture stays as it is");
            return;
        }
        Engine::SpritePtr sprite = Engine::Sprite::FromPicture("ProfilePicture", std::move(*result.picture));
        if (!sprite) {
            Engine::GameLog().Warning("ProfilePicture: the picture at " + Engine::ShownAddress(address) +
                                      " cannot be shown; the picture stays as it is");
            return;
        }
        Lumenkit::StageActorSimplify::SetImage(picture->GetNode()->GetComponent<Engine::Image>(), std::move(sprite));
    });
}
