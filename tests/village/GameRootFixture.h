#pragma once
// A signed-in player on the backend core in memory (local transport), a game root with its
// configuration service and a village window with its four counters. The engine's clock is
// fixed and its randomness seeded; frames are stepped explicitly.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cloud/DataInterface.h"
#include "cloud/DevSocialKit.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "cloud/LocalBackend.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "presentation/BuildingFX.h"
#include "records/RecordJson.h"
#include "village/BuildingMgr.h"
#include "village/BulidingPfb.h"
#include "village/DamageUIController.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/ResSvc.h"
#include "village/ShopWnd.h"

namespace VillageTesting {

// Forwards to the real backend and counts the database writes by path, so that tests can
// tell how often a record was saved.
class CountingBackend : public Cloud::Backend {
public:
    explicit CountingBackend(Cloud::Backend& inner) : inner(inner) {}
    std::map<std::string, int> writes;
    // Analytics events in the order they were logged.
    std::vector<std::pair<std::string, Cloud::EventParams>> events;

    void CreateAccount(const std::string& e, const std::string& p, Done<Cloud::AuthResult> d) override {
        inner.CreateAccount(e, p, std::move(d));
    }
    void SignIn(const std::string& e, const std::string& p, Done<Cloud::AuthResult> d) override {
        inner.SignIn(e, p, std::move(d));
    }
    void SignInWithAccessToken(const std::string& pr, const std::string& t, Done<Cloud::AuthResult> d) override {
        inner.SignInWithAccessToken(pr, t, std::move(d));
    }
    void SignOut() override { inner.SignOut(); }
    std::optional<Cloud::BackendUser> CurrentUser() const override { return inner.CurrentUser(); }
    // Runs before each write reaches the backend; a test may throw from it.
    std::function<void(const std::string& path)> beforeSet;

    void Set(const std::string& path, const std::string& json, Done<Cloud::BackendStatus> d = {}) override {
        ++writes[path];
        if (beforeSet) beforeSet(path);
        inner.Set(path, json, std::move(d));
    }
    void GetOnce(const std::string& path, Done<Cloud::ValueResult> d) override { inner.GetOnce(path, std::move(d)); }
    SubscriptionId Subscribe(const std::string& path, Done<Cloud::ValueResult> d) override {
        return inner.Subscribe(path, std::move(d));
    }
    void Unsubscribe(SubscriptionId id) override { inner.Unsubscribe(id); }
    void QueryChildKeysEqual(const std::string& p, const std::string& f, const std::string& v,
                             Done<Cloud::KeysResult> d) override {
        inner.QueryChildKeysEqual(p, f, v, std::move(d));
    }
    void Upload(const std::string& l, const std::string& o, Done<Cloud::AddressResult> d) override {
        inner.Upload(l, o, std::move(d));
    }
    void GetDownloadAddress(const std::string& o, Done<Cloud::AddressResult> d) override {
        inner.GetDownloadAddress(o, std::move(d));
    }
    void RegisterInstallation(Done<Cloud::TokenResult> d) override { inner.RegisterInstallation(std::move(d)); }
    void SetMessageHandler(std::function<void(const Cloud::PushMessage&)> h) override {
        inner.SetMessageHandler(std::move(h));
    }
    void LogEvent(const std::string& n, double v, const Cloud::EventParams& p) override {
        events.emplace_back(n, p);
        inner.LogEvent(n, v, p);
    }

private:
    Cloud::Backend& inner;
};

inline Engine::RuntimeOptions TestRuntimeOptions(std::filesystem::path assets = Engine::DefaultAssetsFolder()) {
    Engine::RuntimeOptions options;
    options.assetsFolder = std::move(assets);
    options.seed = 7;
    return options;
}

// The backend and a signed-in player, without any scene.
struct SignedInPlayer : testing::Test {
    static constexpr double Now = 1700000000;

    Engine::Runtime runtime{TestRuntimeOptions()};
    std::unique_ptr<Cloud::LocalBackend> local;
    std::unique_ptr<CountingBackend> backend;
    std::unique_ptr<Cloud::DevSocialKit> kit;
    std::string playerId;
    // Empty: no file storage. Set it in a derived fixture's constructor to store files.
    std::filesystem::path profileFolder;

    void SetUp() override {
        runtime.GetClock().SetFixed(Now);
        Cloud::LocalBackendOptions options;
        options.profileFolder = profileFolder;
        options.clock = &runtime.GetClock();
        options.fastPasswordHashing = true;
        std::string error;
        local = Cloud::LocalBackend::Open(std::move(options), runtime.Completions(), error);
        ASSERT_TRUE(local) << error;
        backend = std::make_unique<CountingBackend>(*local);
        kit = std::make_unique<Cloud::DevSocialKit>(Cloud::DevSocialKitOptions{}, *backend, runtime.Completions(),
                                                    runtime.GetLog());
        FirebaseUtils::Install(*backend, *kit, GameSettings{});
        FirebaseController::instance();
        FirebaseUtils::SignUp("ann@example.com", "secret123");
        Settle([] { return DataInterface::instance() && DataInterface::instance()->isLoading(); });
        ASSERT_TRUE(Record()) << "the new player's record did not arrive";
        playerId = *Record()->playerId;
        backend->writes.clear();
    }

    void TearDown() override {
        // The backend goes before the runtime's queue; nothing may reach it afterwards.
        local->WaitForIdle();
        FirebaseUtils::ResetForTests();
        FirebaseController::ResetForTests();
        DataInterface::ResetForTests();
    }

    // Runs frames until the backend is idle and the predicate holds (or a few dozen frames).
    void Settle(const std::function<bool()>& done = [] { return true; }) {
        for (int frame = 0; frame < 50; ++frame) {
            local->WaitForIdle();
            runtime.Step(0.02f);
            if (done() && runtime.Completions().Empty()) {
                local->WaitForIdle();
                runtime.Step(0.02f);
                if (runtime.Completions().Empty()) return;
            }
        }
    }

    static std::shared_ptr<PlayerData> Record() { return FirebaseController::instance().playerData(); }

    int PlayerWrites() const {
        const auto found = backend->writes.find("PlayerData/" + playerId);
        return found == backend->writes.end() ? 0 : found->second;
    }

    // The player's record as the database holds it now.
    PlayerData Stored() { return StoredAt<PlayerData>("PlayerData/" + playerId); }

    template <class Record>
    Record StoredAt(const std::string& path) {
        std::optional<Record> stored;
        local->GetOnce(path, [&](const Cloud::ValueResult& r) {
            if (!r.Ok() || !r.json) return;
            auto read = FromJson<Record>(*r.json);
            if (read.Ok() && read.record) stored = *read.record;
        });
        local->WaitForIdle();
        runtime.Completions().RunPending();
        EXPECT_TRUE(stored) << "no readable record is stored at " << path;
        return stored.value_or(Record{});
    }
};

// Plus a game root (with its configuration service and building effect) and a village
// window whose counters are text nodes.
struct GameRootScene : SignedInPlayer {
    GameRoot* root = nullptr;
    MainCity* city = nullptr;
    Engine::Node* txtCoin = nullptr;
    Engine::Node* txtCharge = nullptr;
    Engine::Node* txtShield = nullptr;
    Engine::Node* txtEnergy = nullptr;

    void SetUp() override {
        SignedInPlayer::SetUp();
        if (HasFatalFailure()) return;
        runtime.Build([&] {
            Engine::Node* rootNode = runtime.CreateNode("GameRoot");
            rootNode->AddComponent<ResSvc>();
            rootNode->AddComponent<BuildingFX>();
            root = rootNode->AddComponent<GameRoot>();
            Engine::Node* cityNode = rootNode->CreateChild("MainCity");
            city = cityNode->AddComponent<MainCity>();
            txtCoin = Counter(cityNode, "txtCoinNum");
            txtCharge = Counter(cityNode, "txtChargeNum");
            txtShield = Counter(cityNode, "txtShieldNum");
            txtEnergy = Counter(cityNode, "txtEnergyNum");
            city->txtCoinNum = txtCoin;
            city->txtChargeNum = txtCharge;
            city->txtShieldNum = txtShield;
            city->txtEnergyNum = txtEnergy;
            root->mainCity = city;
        });
    }

    // Six building slots of three looks each, the shop window (shown) and the damage panel
    // with its price tables: building 2 costs 150 at factor 1, and level L has factor
    // 1, 1.5, 2 for L = 1, 2, 3.
    BuildingMgr* mgr = nullptr;
    Engine::Node* slots = nullptr;
    ShopWnd* shop = nullptr;
    DamageUIController* damage = nullptr;

    void BuildVillage() {
        runtime.Build([&] {
            // The manager's node comes first: both are named "BuildingRoot", and the
            // village window takes the first one found.
            mgr = runtime.CreateNode("BuildingRoot")->AddComponent<BuildingMgr>();
            slots = runtime.CreateNode("Empty")->CreateChild("BuildingRoot");
            for (int p = 0; p < 6; ++p) {
                Engine::Node* slot = slots->CreateChild("slot" + std::to_string(p));
                auto* pfb = slot->AddComponent<BulidingPfb>();
                for (int look = 0; look < 3; ++look) pfb->pfbArr.push_back(slot->CreateChild("look" + std::to_string(look + 1)));
            }
            mgr->areaCtt = {slots};
            city->buildingMgr = mgr;
            Engine::Node* shopNode = runtime.CreateNode("ShopWnd");
            shop = shopNode->AddComponent<ShopWnd>();
            root->shopWnd = shop;
            damage = runtime.CreateNode("DamageUI")->AddComponent<DamageUIController>();
            damage->startingFixPrices = {100, 120, 150, 80, 90, 60};
            damage->factors = {1.0f, 1.5f, 2.0f};
            damage->fixPositiions = std::vector<Engine::Vec3>(6, Engine::Vec3{1, 0, 2});
        });
    }

    // The look shown by slot p: 1-based, 0 for none.
    int LookShown(int p) const {
        int shown = 0;
        for (int look = 0; look < 3; ++look)
            if (slots->Child(p)->Child(look)->ActiveSelf()) shown = shown ? -1 : look + 1;
        return shown;
    }

    static Engine::Node* Counter(Engine::Node* parent, const std::string& name) {
        Engine::Node* node = parent->CreateChild(name);
        node->AddRect();
        node->AddComponent<Engine::Text>()->text = "-";
        return node;
    }

    static std::string TextOf(Engine::Node* node) { return node->GetComponent<Engine::Text>()->text; }
};

}  // namespace VillageTesting
