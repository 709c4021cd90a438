#pragma once
// A picture element that shows an image from the web. With a watcher it shows the player's
// own picture: on its first frame and after every change of the watcher's count it fetches
// the address stored in the player's record. Without one (a list row) it shows what SetImage
// asks for. One download at a time; an address that changes meanwhile is fetched once the
// running download ends, and the older picture is dropped.
//
// The element keeps the picture it has (its default) when nothing is stored, when the
// address is not an allowed web address, when the download fails or brings no picture, and
// when the picture is larger than MaxSide; each such failure logs one line. Downloads are
// bounded in size and time by the engine's image download.
#include <cstdint>
#include <set>
#include <string>

#include "framework/StageActorSimplify.h"

class ProfPicWatcher;

class ProfilePicture : public Lumenkit::StageActorSimplify {
public:
    static constexpr int MaxSide = 2048;

    ProfPicWatcher* watcher = nullptr;
    int32_t changeCount = -1;  // the watcher's count last acted on
    std::string imageURL;
    bool isDownloadingImage = false;  // a download is wanted or under way
    // Addresses of other schemes are never fetched: a record is outside input, and a
    // picture address must not open local files.
    std::set<std::string> allowedSchemes{"http", "https"};

    void SetImage(const std::string& s);
    void SetImage();
    bool DownloadRunning() const { return running; }

protected:
    void Update() override;
    void OnBeforeDestroy() override {}

private:
    void StartDownload();

    bool running = false;
};
