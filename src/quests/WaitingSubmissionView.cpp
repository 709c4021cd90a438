/*
 * Shows the last pending submission of one meal as text and, for an uploaded photo, as a picture.
 * Update scans the meal's submissions, writes the text and asks ShowPhoto for the picture; the
 * download callback fills the image later, and a following Update makes the node visible. The
 * fields photoShown, photoWanted and photoFailed hold addresses and keep the repeated updates from
 * starting the same download again.
 */
#include "quests/WaitingSubmissionView.h"

#include "common/Utf8.h"
#include "engine/GameLog.h"
#include "engine/Image.h"
#include "engine/ImageDownload.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/WebAddress.h"
#include "quests/PictureFit.h"
#include "village/GameRoot.h"

namespace {

constexpr const char* Placeholder = "None";

// Cuts by whole UTF-8 characters, advancing by each one's byte length, so a multi-byte letter is
// never split.
std::string Prefix(const std::string& text, size_t characters) {
    size_t at = 0;
    for (size_t n = 0; n < characters && at < text.size(); ++n) at += Common::Utf8CharBytes(text, at);
    return text.substr(0, at);
}

// The placeholder id counts as a photo even without an address, since it marks one that is still
// uploading.
bool IsPhoto(const QuestSubmission& s) { return s.submissionId == Placeholder || (s.imageUrl && !s.imageUrl->empty()); }

}  // namespace

// Three waiting with a note last gives "Waiting for a reviewer (3 sent):" and the quoted note on
// the next line. The placeholder is tested before IsPhoto, which would also accept it and lose the
// "still uploading" wording.
std::string WaitingSubmissionView::Describe(const QuestSubmission* latest, int32_t waiting) {
    if (!latest) return NothingWaits;
    std::string head = "Waiting for a reviewer";
    if (waiting > 1) head += " (" + std::to_string(waiting) + " sent)";
    if (latest->submissionId == Placeholder) return head + ":\nyour photo, still uploading";
    if (IsPhoto(*latest)) return head + ":\nyour photo";
    const std::string note = latest->text.value_or("");
    if (note.empty()) return head + ":\nyour note";
    // The ellipsis is added only when the prefix is shorter in bytes than the note, that is, when
    // something was cut off.
    const std::string shown = Prefix(note, NoteShown);
    return head + ":\n\u201c" + shown + (shown.size() < note.size() ? "\u2026" : "") + "\u201d";
}

void WaitingSubmissionView::Awake() {
    // Remembers the size set in the scene, so each photo is fitted to this box and not to the size
    // left by an earlier one.
    if (const Engine::RectTransform* rect = photo ? photo->GetRect() : nullptr) box = rect->sizeDelta;
}

void WaitingSubmissionView::Update() {
    const GameRoot* root = gameRoot ? gameRoot : GameRoot::instance();
    const std::shared_ptr<ChildQuest> meal =
        root && quest >= 1 && quest <= 3 ? root->GetQuestData(static_cast<QuestType>(quest - 1)) : nullptr;
    const QuestSubmission* latest = nullptr;
    int32_t waiting = 0;
    if (meal && meal->allSubmissions) {
        for (const QuestSubmission& submission : *meal->allSubmissions) {
            if (!submission.pending) continue;
            // Overwritten on each match, so the pending submission nearest the end of the list
            // wins. It points into the list, which meal keeps alive for the rest of this method.
            latest = &submission;
            ++waiting;
        }
    }
    if (auto* label = text ? text->GetComponent<Engine::Text>() : nullptr) label->text = Describe(latest, waiting);
    // With the placeholder ruled out, IsPhoto can only be true through a non-empty imageUrl, which
    // makes the dereferences below valid.
    const bool photoWaits = latest && latest->submissionId != Placeholder && IsPhoto(*latest);
    // Visible only when the loaded picture belongs to this address, so an older photo is hidden
    // while a new one loads.
    if (photo) photo->SetActive(photoWaits && photoShown == *latest->imageUrl);
    if (photoWaits) ShowPhoto(*latest->imageUrl);
}

void WaitingSubmissionView::ShowPhoto(const std::string& address) {
    if (address == photoShown || address == photoWanted || address == photoFailed || !photo) return;
    photoWanted = address;
    // A photo kept in this device's bucket is read as the file; its access token is for the
    // bucket's server.
    std::string fetched = address;
    if (Engine::AddressScheme(address) == "file") fetched = address.substr(0, address.find_first_of("?#"));
    // The download may finish after this component is gone, so the callback holds a reference it
    // can test instead of the bare pointer.
    Engine::ComponentRef<WaitingSubmissionView> self = this;
    GetRuntime().GetImageDownload().Fetch(fetched, [self, address](Engine::DownloadResult result) {
        WaitingSubmissionView* view = self.Get();
        // A result for an address no longer wanted is dropped, so a slow earlier download cannot
        // replace a newer photo.
        if (!view || view->photoWanted != address) return;
        view->photoWanted.clear();
        auto* image = view->photo ? view->photo->GetComponent<Engine::Image>() : nullptr;
        if (!result.picture || !image) {
            // Not tried again every frame: the waiting text says what was sent all the same.
            view->photoFailed = address;
            Engine::GameLog().Warning("the waiting meal's photo cannot be shown: " + result.error);
            return;
        }
        // The size is read before the picture is moved into the sprite.
        const int width = result.picture->width;
        const int height = result.picture->height;
        image->sprite = Engine::Sprite::FromPicture("WaitingPhoto", std::move(*result.picture));
        image->color = Engine::Color::White();
        Quests::FitPicture(*view->photo, view->box, width, height);
        view->photoShown = address;
    });
}
