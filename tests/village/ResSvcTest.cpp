/*
 * Loads the service's tables from a configuration file that each test writes into its own fresh
 * folder. Start prepares the file, the runtime, the log capture and the service but does not call
 * InitSvc, so a test can look at the state before loading. InitSvc then fills the building table
 * from the file, and the reward tables are filled even when there is none. The service instance
 * and the data interface are shared by the whole process, which is why that state is reset around
 * each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cloud/DataInterface.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "support/ProcessState.h"
#include "support/TestFolder.h"
#include "village/ResSvc.h"

namespace {

// A runtime whose assets folder holds only the given building configuration (none: no file).
struct ResSvcTest : testing::Test {
    std::filesystem::path assets;
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<Engine::LogCapture> log;
    ResSvc* svc = nullptr;

    // The file is written before the service exists, and the log capture is in place before
    // InitSvc can be called, so messages from loading are caught.
    void Start(const std::optional<std::string>& xml) {
        assets = TestSupport::FreshTestFolder();
        std::filesystem::create_directories(assets / "ResCfgs");
        // The stream is a temporary that closes at the end of this statement, so the text is fully
        // on disk before anything reads it.
        if (xml) std::ofstream(assets / "ResCfgs" / "buildingConfig.xml") << *xml;
        Engine::RuntimeOptions options;
        options.assetsFolder = assets;
        options.seed = 1;
        runtime = std::make_unique<Engine::Runtime>(options);
        log = std::make_unique<Engine::LogCapture>(runtime->GetLog());
        svc = runtime->CreateNode("GameRoot")->AddComponent<ResSvc>();
    }

    void SetUp() override { TestSupport::ResetProcessState(); }
    void TearDown() override {
        // The capture was made from the runtime's log, so it goes before the runtime does. The
        // shared state is reset last, once the nodes are gone.
        log.reset();
        runtime.reset();
        TestSupport::ResetProcessState();
    }
};

// The rows cover several shapes: slot 1 sits between rows of slot 2, row 3 has its elements in
// another order, one row has no ID, and the last one has a negative cost.
constexpr const char* ThreeLevelsOfSlotTwo = R"(<root>
  <r ID="1"><islandId>0</islandId><posIndex>2</posIndex><level>1</level><coinCost>500</coinCost></r>
  <r ID="2"><islandId>0</islandId><posIndex>1</posIndex><level>1</level><coinCost>100</coinCost></r>
  <r ID="3"><coinCost>1500</coinCost><level>2</level><posIndex>2</posIndex><islandId>0</islandId></r>
  <r><islandId>0</islandId><posIndex>2</posIndex><level>9</level></r>
  <r ID="4"><islandId>0</islandId><posIndex>2</posIndex><level>3</level><coinCost>-1</coinCost></r>
</root>)";

TEST_F(ResSvcTest, InitSvcFillsTheThreeTablesAndBecomesTheInstance) {
    Start(ThreeLevelsOfSlotTwo);
    // Adding the component is not enough; the instance is set by InitSvc.
    EXPECT_EQ(ResSvc::Instance(), nullptr);
    svc->InitSvc();
    EXPECT_EQ(ResSvc::Instance(), svc);
    ASSERT_EQ(svc->buildingCfgLst.size(), 4u);  // the row without an ID is skipped
    // The negative cost is kept as read, neither rejected nor raised to zero. Index 3 is the row
    // with ID 4, because the skipped row leaves no hole.
    EXPECT_EQ(svc->buildingCfgLst[3]->coinCost, -1);
    ASSERT_EQ(svc->GetDrawRewardCfg().size(), 10u);
    // Type ids are one ahead of the index here: index 5 holds type 6.
    EXPECT_EQ(svc->GetDrawRewardCfg()[5].typeId, 6);
    EXPECT_EQ(svc->GetDrawRewardCfg()[5].num, 100);
    std::vector<int32_t> keys;
    for (const auto& [key, rows] : svc->GetTaskReward()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(ResSvcTest, SlotLookupsAreNewListsOfTheSharedRowsInFileOrder) {
    Start(ThreeLevelsOfSlotTwo);
    svc->InitSvc();
    const auto first = svc->GetBldCfgByPos(0, 2);
    // Of the four loaded rows one belongs to slot 1, which leaves levels 1, 2 and 3 for slot 2.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->level, 1);
    EXPECT_EQ(first[1]->level, 2);
    EXPECT_EQ(first[2]->level, 3);
    auto second = svc->GetBldCfgByPos(0, 2);
    EXPECT_EQ(second, first);  // the same row objects
    second.clear();
    EXPECT_EQ(svc->GetBldCfgByPos(0, 2).size(), 3u);  // a caller's list is its own
    // An unknown slot and an unknown island both give an empty list, so callers can loop over the
    // result without a check.
    EXPECT_TRUE(svc->GetBldCfgByPos(0, 9).empty());
    EXPECT_TRUE(svc->GetBldCfgByPos(1, 2).empty());
}

TEST_F(ResSvcTest, AMissingFileLogsTheInformationLineAndLeavesOnlyTheBuildingTableEmpty) {
    Start(std::nullopt);
    svc->InitSvc();
    // The message names the path without the .xml ending, the same form that InitBuildingCfg
    // takes.
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Info, "xml file:ResCfgs/buildingConfignot Exist"));
    EXPECT_TRUE(svc->buildingCfgLst.empty());
    EXPECT_EQ(svc->drawRewardCfg.size(), 10u);
    EXPECT_EQ(svc->taskRewardCfg.size(), 3u);
}

TEST_F(ResSvcTest, AMalformedFileIsReportedAsAnErrorAndLoadsNothing) {
    // The row has an ID, so it is not skipped, and its level cannot be read as a number. The table
    // must stay empty instead of keeping a half-filled row.
    Start("<root><r ID=\"1\"><level>two</level></r></root>");
    svc->InitSvc();
    EXPECT_TRUE(log->ContainsPart(Engine::LogLevel::Error, "not a decimal"));
    EXPECT_TRUE(svc->buildingCfgLst.empty());
}

TEST_F(ResSvcTest, TheServiceReadsAgainOnlyWhenAskedAndAppends) {
    Start(ThreeLevelsOfSlotTwo);
    svc->InitSvc();
    // Reading a second file does not clear the table first, so the four rows from InitSvc survive
    // a path that does not exist.
    svc->InitBuildingCfg("ResCfgs/absent");
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Info, "xml file:ResCfgs/absentnot Exist"));
    EXPECT_EQ(svc->buildingCfgLst.size(), 4u);
}

TEST_F(ResSvcTest, FriendRecordsComeFromTheDataInterfaceCache) {
    // InitSvc is not called here, because the friend lookup does not depend on the loaded tables.
    Start(ThreeLevelsOfSlotTwo);
    EXPECT_EQ(svc->GetFriendDataById("bob"), nullptr);  // no data interface yet
    DataInterface::StartUp();
    auto bob = std::make_shared<PlayerData>();
    bob->playerId = "bob";
    DataInterface::instance()->playerDataDict["bob"] = bob;
    // A key that holds a null record gives the same answer as a key that is absent, so callers
    // have one case to handle.
    DataInterface::instance()->playerDataDict["ghost"] = nullptr;
    EXPECT_EQ(svc->GetFriendDataById("bob"), bob);
    EXPECT_EQ(svc->GetFriendDataById("ghost"), nullptr);
    EXPECT_EQ(svc->GetFriendDataById("nobody"), nullptr);
}

}  // namespace
