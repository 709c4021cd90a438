/*
 * Checks that a photo on disk reaches the backend's storage and that its download address comes
 * back through a sink. SetUp makes a player on a local backend and fixes the clock, because object
 * names are built from the player id and the clock's seconds. The tests then upload, call Settle
 * to run the completions, and compare what the sink collected with the address the backend gives
 * for the expected name.
 */
#include "cloud/UploadImage.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "cloud/DataInterface.h"
#include "cloud/FirebaseUtils.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "support/CloudFixture.h"
#include "support/TestFolder.h"

namespace {

using namespace Cloud;

// A signed-in player on a backend core with file storage, and a photo on disk.
struct UploadImageTest : TestSupport::CloudFixture {
    static constexpr int64_t Now = 1700000123;

    // Initialised with the fixture, before SetUp runs, so BackendOptions can already use it.
    std::filesystem::path folder = TestSupport::FreshTestFolder();
    std::string playerId;
    std::string photo;
    std::vector<std::string> addresses;
    std::vector<std::thread::id> sinkThreads;

    LocalBackendOptions BackendOptions() override {
        LocalBackendOptions options = CloudFixture::BackendOptions();
        options.profileFolder = folder / "profile";
        return options;
    }

    void SetUp() override {
        CloudFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function. Without this check the
        // lines below would go on to use a backend that may not have been opened.
        if (HasFatalFailure()) return;
        runtime.GetClock().SetFixed(static_cast<double>(Now));
        local->CreateAccount("ann@example.com", "secret123", [&](const AuthResult& r) {
            if (r.user) playerId = r.user->id;
        });
        Settle();
        ASSERT_FALSE(playerId.empty());
        photo = (folder / "photo.png").string();
        std::ofstream(photo, std::ios::binary) << "not really a picture";
    }

    // Notes the thread along with the address, so a test can tell where the completion ran.
    DownloadAddressSink Sink() {
        return [this](const std::string& address) {
            addresses.push_back(address);
            sinkThreads.push_back(std::this_thread::get_id());
        };
    }

    // Asks the backend directly, past the code under test. The result is empty when the request
    // fails, so a match means something only if the address is also known not to be empty.
    std::string AddressOf(const std::string& objectName) {
        std::string address;
        local->GetDownloadAddress(objectName, [&](const AddressResult& r) { address = r.downloadAddress; });
        Settle();
        return address;
    }
};

TEST_F(UploadImageTest, ThePhotoIsStoredUnderThePlayerIdAndTheSecondsAndItsAddressArrivesOnTheFrameThread) {
    UploadImage(*local, "file://" + photo, playerId, Sink());
    // The upload finishes here, but its completion stays queued until Settle runs it on this
    // thread.
    local->WaitForIdle();
    EXPECT_TRUE(addresses.empty());  // completions wait for the frame
    Settle();
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(sinkThreads[0], std::this_thread::get_id());
    EXPECT_EQ(addresses[0], AddressOf(playerId + "1700000123.jpg"));
    EXPECT_FALSE(addresses[0].empty());
    EXPECT_TRUE(logs.Contains(Engine::LogLevel::Info, "Finished uploading..."));
    EXPECT_TRUE(logs.Contains(Engine::LogLevel::Info, "Download url path " + addresses[0]));
}

TEST_F(UploadImageTest, DataInterfaceUploadsThroughTheInstalledUploader) {
    // The upload call below takes no sink; the address goes to the one handed over here.
    InstallImageUploader(*local, Sink());
    DataInterface::StartUp();
    EXPECT_TRUE(DataInterface::instance()->UploadImage("file://" + photo, playerId));
    Settle();
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], AddressOf(MealPhotoFileName(playerId, Now)));
}

TEST_F(UploadImageTest, FailuresAreLoggedAndNoAddressArrives) {
    UploadImage(*local, "file://" + (folder / "missing.png").string(), playerId, Sink());
    Settle();
    EXPECT_TRUE(logs.ContainsPart(Engine::LogLevel::Error, "cannot read the file to upload"));
    // Another player's name is refused by the backend's rules.
    UploadImage(*local, photo, "someoneelse", Sink());
    Settle();
    EXPECT_TRUE(logs.ContainsPart(Engine::LogLevel::Error, "permission denied"));
    // Nothing was uploaded under this name, so the lookup fails and the sink is not called.
    GetUrlOfImage(*local, playerId + "1.jpg", Sink());
    Settle();
    EXPECT_TRUE(addresses.empty());
    EXPECT_FALSE(logs.ContainsPart(Engine::LogLevel::Info, "Download url path"));
}

TEST_F(UploadImageTest, TwoPhotosInOneSecondShareTheirName) {
    UploadImage(*local, photo, playerId, Sink());
    Settle();
    std::ofstream(photo, std::ios::binary) << "the second photo";
    UploadImage(*local, photo, playerId, Sink());
    Settle();
    // With the clock fixed both uploads build the same name, yet each one still reports its
    // address, so there are two entries.
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(MealPhotoFileName(playerId, Now), playerId + std::to_string(Now) + ".jpg");
    EXPECT_EQ(addresses[1], AddressOf(MealPhotoFileName(playerId, Now)));
}

}  // namespace
