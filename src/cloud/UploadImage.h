#pragma once
// Meal photo storage: a photo is uploaded under <playerId><UTC seconds>".jpg", then its
// download address is asked for and handed on. Both completions run on the frame thread
// (Backend.h), so the address reaches the game there. Failures are logged, never retried.
#include <cstdint>
#include <functional>
#include <string>

#include "cloud/Backend.h"

namespace Cloud {

// Where a photo's download address goes: the game root's uploadImageURL.
using DownloadAddressSink = std::function<void(const std::string& address)>;

// Two photos of one player in the same second share a name; the later replaces the earlier.
std::string MealPhotoFileName(const std::string& playerId, int64_t utcSeconds);

// imagePath: a local path or a "file://" address. Time comes from the engine's clock.
void UploadImage(Backend& backend, const std::string& imagePath, const std::string& playerId,
                 DownloadAddressSink onAddress);
void GetUrlOfImage(Backend& backend, const std::string& filename, DownloadAddressSink onAddress);

// Makes FirebaseUtils::UploadImage (and so DataInterface::UploadImage) upload through
// `backend`, which must outlive the installation (FirebaseUtils::Uninstall ends it).
void InstallImageUploader(Backend& backend, DownloadAddressSink onAddress);

}  // namespace Cloud
