// The unsent writes kept in the profile: those an earlier version kept still load, and a
// patch whose answer never came stays in doubt across a restart.
#include <gtest/gtest.h>

#include <fstream>

#include "cloud/PendingWrites.h"
#include "engine/Log.h"
#include "support/TestFolder.h"

namespace {

TEST(PendingWrites, KeepsWhatAnEarlierVersionWroteAndAPatchInDoubt) {
    const std::filesystem::path folder = TestSupport::FreshTestFolder();
    Engine::Log log;
    {
        // Written by hand with no field for an unanswered patch; the block closes the stream, so
        // the text is on disk before PendingWrites reads the folder.
        std::ofstream earlier(folder / Cloud::PendingWrites::FileName);
        earlier << R"({"writes":[{"user":"ann","path":"PlayerData/ann","value":{"coin":3},"baseKnown":true,)"
                   R"("base":{"coin":1},"writeId":"w1","unansweredKnown":true,"unanswered":{"coin":3}}]})";
    }
    {
        Cloud::PendingWrites kept(folder, log);
        ASSERT_EQ(kept.All().size(), 1u);
        const Cloud::PendingWrite& write = kept.All().front();
        EXPECT_EQ(write.path, "PlayerData/ann");
        EXPECT_EQ(write.value, Cloud::JsonText(R"({"coin":3})"));
        // The file's baseKnown and unansweredKnown become the outer optional, which tells a value
        // that is not known from one known to be empty.
        EXPECT_EQ(write.base, std::optional<Cloud::JsonText>(R"({"coin":1})"));
        EXPECT_EQ(write.writeId, "w1");
        EXPECT_EQ(write.unanswered, std::optional<Cloud::JsonText>(R"({"coin":3})"));
        // A missing field loads as no patch in doubt; the rest of the entry must still be kept.
        EXPECT_FALSE(write.unansweredPatch);
        // Nothing is saved explicitly after this: the mark has to be in the file by the time the
        // block destroys kept.
        kept.MarkUnansweredPatch(write.id, R"({"coin":{".sv":{"increment":2}}})");
    }
    Cloud::PendingWrites again(folder, log);
    ASSERT_EQ(again.All().size(), 1u);
    EXPECT_EQ(again.All().front().unansweredPatch, std::optional<std::string>(R"({"coin":{".sv":{"increment":2}}})"));
}

}  // namespace
