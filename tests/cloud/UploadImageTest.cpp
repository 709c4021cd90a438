#include "cloud/UploadImage.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "cloud/DataInterface.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/LocalBackend.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

namespace {

using namespace Cloud;

std::filesystem::path TempFolder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const auto folder = std::filesystem::path(testing::TempDir()) / "mv_upload_tests" / test->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A signed-in player on a backend core with file storage, and a photo on disk.
struct UploadImageTest : testing::Test {
    static constexpr int64_t Now = 1700000123;

    std::filesystem::path folder = TempFolder();
    Engine::Runtime runtime{[] {
        Engine::RuntimeOptions options;
        options.seed = 3;
        return options;
    }()};
    std::unique_ptr<LocalBackend> backend;
    std::unique_ptr<Engine::LogCapture> log;
    std::string playerId;
    std::string photo;
    std::vector<std::string> addresses;
    std::vector<std::thread::id> sinkThreads;

    void SetUp() override {
        runtime.GetClock().SetFixed(static_cast<double>(Now));
        LocalBackendOptions options;
        options.profileFolder = folder / "profile";
        options.clock = &runtime.GetClock();
        options.fastPasswordHashing = true;
        std::string error;
        backend = LocalBackend::Open(std::move(options), runtime.Completions(), error);
        ASSERT_TRUE(backend) << error;
        backend->CreateAccount("ann@example.com", "secret123", [&](const AuthResult& r) {
            if (r.user) playerId = r.user->id;
        });
        Settle();
        ASSERT_FALSE(playerId.empty());
        photo = (folder / "photo.png").string();
        std::ofstream(photo, std::ios::binary) << "not really a picture";
        log = std::make_unique<Engine::LogCapture>(runtime.GetLog());
    }

    void TearDown() override {
        log.reset();
        backend->WaitForIdle();
        FirebaseUtils::ResetForTests();
        DataInterface::ResetForTests();
    }

    DownloadAddressSink Sink() {
        return [this](const std::string& address) {
            addresses.push_back(address);
            sinkThreads.push_back(std::this_thread::get_id());
        };
    }

    void Settle() {
        for (int frame = 0; frame < 4; ++frame) {
            backend->WaitForIdle();
            runtime.Step(0.02f);
        }
    }

    std::string AddressOf(const std::string& objectName) {
        std::string address;
        backend->GetDownloadAddress(objectName, [&](const AddressResult& r) { address = r.downloadAddress; });
        Settle();
        return address;
    }
};

TEST_F(UploadImageTest, ThePhotoIsStoredUnderThePlayerIdAndTheSecondsAndItsAddressArrivesOnTheFrameThread) {
    UploadImage(*backend, "file://" + photo, playerId, Sink());
    backend->WaitForIdle();
    EXPECT_TRUE(addresses.empty());  // completions wait for the frame
    Settle();
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(sinkThreads[0], std::this_thread::get_id());
    EXPECT_EQ(addresses[0], AddressOf(playerId + "1700000123.jpg"));
    EXPECT_FALSE(addresses[0].empty());
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Info, "Finished uploading..."));
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Info, "Download url path " + addresses[0]));
}

TEST_F(UploadImageTest, DataInterfaceUploadsThroughTheInstalledUploader) {
    InstallImageUploader(*backend, Sink());
    DataInterface::StartUp();
    EXPECT_TRUE(DataInterface::instance()->UploadImage("file://" + photo, playerId));
    Settle();
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], AddressOf(MealPhotoFileName(playerId, Now)));
}

TEST_F(UploadImageTest, FailuresAreLoggedAndNoAddressArrives) {
    UploadImage(*backend, "file://" + (folder / "missing.png").string(), playerId, Sink());
    Settle();
    EXPECT_TRUE(log->ContainsPart(Engine::LogLevel::Error, "cannot read the file to upload"));
    // Another player's name is refused by the backend's rules.
    UploadImage(*backend, photo, "someoneelse", Sink());
    Settle();
    EXPECT_TRUE(log->ContainsPart(Engine::LogLevel::Error, "permission denied"));
    GetUrlOfImage(*backend, playerId + "1.jpg", Sink());
    Settle();
    EXPECT_TRUE(addresses.empty());
    EXPECT_FALSE(log->ContainsPart(Engine::LogLevel::Info, "Download url path"));
}

TEST_F(UploadImageTest, TwoPhotosInOneSecondShareTheirName) {
    UploadImage(*backend, photo, playerId, Sink());
    Settle();
    std::ofstream(photo, std::ios::binary) << "the second photo";
    UploadImage(*backend, photo, playerId, Sink());
    Settle();
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(MealPhotoFileName(playerId, Now), playerId + std::to_string(Now) + ".jpg");
    EXPECT_EQ(addresses[1], AddressOf(MealPhotoFileName(playerId, Now)));
}

}  // namespace
