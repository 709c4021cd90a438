/*
 * Uploads a photo and then fetches its download address, as two chained backend calls. UploadImage
 * fixes the file name once and carries it into its completion, which passes it to GetUrlOfImage;
 * that hands the address to the sink. A failure at either step is logged and ends the chain, so
 * the sink is not called.
 */
#include "cloud/UploadImage.h"

#include "cloud/FirebaseUtils.h"
#include "engine/Clock.h"
#include "engine/GameLog.h"
#include "engine/Runtime.h"

namespace Cloud {

namespace {

using Engine::GameLog;

}  // namespace

// Player "p7" at second 1700000000 gives "p71700000000.jpg".
std::string MealPhotoFileName(const std::string& playerId, int64_t utcSeconds) {
    return playerId + std::to_string(utcSeconds) + ".jpg";
}

void UploadImage(Backend& backend, const std::string& imagePath, const std::string& playerId,
                 DownloadAddressSink onAddress) {
    const std::string fileName = MealPhotoFileName(playerId, Engine::Runtime::Current().GetClock().UtcSeconds());
    // The completion keeps a reference to the backend, which must still exist when the upload
    // ends.
    backend.Upload(imagePath, fileName,
                   [&backend, fileName, onAddress = std::move(onAddress)](const AddressResult& result) {
                       if (!result.Ok()) {
                           GameLog().Error(result.error);
                           return;
                       }
                       GetUrlOfImage(backend, fileName, onAddress);
                       GameLog().Info("Finished uploading...");
                   });
}

void GetUrlOfImage(Backend& backend, const std::string& filename, DownloadAddressSink onAddress) {
    backend.GetDownloadAddress(filename, [onAddress = std::move(onAddress)](const AddressResult& result) {
        if (!result.Ok()) {
            GameLog().Error(result.error);
            return;
        }
        // An empty sink is allowed; the address is then only logged.
        if (onAddress) onAddress(result.downloadAddress);
        GameLog().Info("Download url path " + result.downloadAddress);
    });
}

void InstallImageUploader(Backend& backend, DownloadAddressSink onAddress) {
    FirebaseUtils::imageUploader = [&backend, onAddress = std::move(onAddress)](const std::string& imagePath,
                                                                                const std::string& playerId) {
        UploadImage(backend, imagePath, playerId, onAddress);
    };
}

}  // namespace Cloud
