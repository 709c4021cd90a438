// The core's opening and its seed. The rest of the core is in parts, listed in CoreImpl.h.
//
// A new database gets its schema and its seed in one transaction, so that a failed seed
// leaves a file that is still new and a crash never leaves one half made. Opening ends by
// asking the store to report what other writers change (NoticeStoreChanges); the core's
// destructor stops those reports before anything else goes.
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/DataFolder.h"
#include "core/CoreImpl.h"
#include "core/DbPath.h"
#include "core/OpenStore.h"
#include "core/Secrets.h"

namespace Core {
namespace {

// Whole seconds since the epoch, the unit in which session lengths, throttle waits and mail codes
// are counted.
int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The game's building configuration, which prices raid hits.
RaidPrices LoadRaidPrices(std::filesystem::path file) {
    if (file.empty()) {
        const Common::DataFolderLookup assets = Common::FindDataFolder("assets");
        if (!assets.Found()) return RaidPrices{{}, assets.error};
        file = assets.folder / Common::BuildingConfigFile;
    }
    Common::BuildingRowsRead read = Common::ReadBuildingConfigFile(file);
    return RaidPrices{std::move(read.rows), std::move(read.error)};
}

}  // namespace

BackendCore::Impl::Impl(CoreOptions givenOptions, std::unique_ptr<Store> givenStore)
    : options(std::move(givenOptions)),
      store(std::move(givenStore)),
      tree(*store),
      rules(tree, LoadRaidPrices(options.buildingConfigFile)),
      accounts(*store, options.sessionSeconds, options.refreshSeconds),
      files(*store, options.bucketFolder, options.downloadAddressBase),
      uploads(*store),
      events(*store),
      push(*store),
      mail(*store),
      signIns(store.get()),
      notifier(mutex, *store, tree, rules, push) {}

int64_t BackendCore::Impl::Now() const { return options.now ? options.now() : SystemNow(); }

Status BackendCore::Impl::SeedLocked(std::string_view seedJson, std::string_view houseEmail, Batch& out) {
    Result<Json> seed = ParseValue(seedJson, maxPathDepth);
    if (!seed.Ok()) return Status::Fail("bad seed: " + seed.error);
    if (!seed.value.is_object()) return Status::Fail("bad seed: expected an object");
    if (const auto database = seed.value.find("database"); database != seed.value.end()) {
        if (!database->is_object()) return Status::Fail("bad seed: \"database\" must be an object");
        for (const auto& [top, value] : database->items()) {
            if (Status status = WriteLocked({top}, TreeValue::OfJson(value), out); !status.Ok()) return status;
        }
    }
    const auto house = seed.value.find("houseAccount");
    if (house == seed.value.end()) return Status::Success();
    if (!house->is_object()) return Status::Fail("bad seed: \"houseAccount\" must be an object");
    if (houseEmail.empty()) {
        return Status::Fail(
            "the seed has a house account but no houseAccountEmail was given; set it in "
            "settings.json or MV_HOUSE_ACCOUNT_EMAIL");
    }
    if (Status status = Accounts::CheckEmail(houseEmail); !status.Ok()) {
        return Status::Fail("houseAccountEmail: " + status.error);
    }
    const std::string email(houseEmail);
    Result<std::optional<std::string>> existing = accounts.IdForEmail(Accounts::EmailKey(email));
    if (!existing.Ok()) return Status::Fail(existing.error);
    std::string id;
    if (existing.value) {
        id = *existing.value;
    } else {
        // Nobody signs in as the house; its password is random and only its hash is kept.
        id = RandomUserId();
        Result<std::string> hash = HashPassword(RandomToken(), options.passwordCost);
        if (!hash.Ok()) return Status::Fail(hash.error);
        if (Status status = accounts.Insert(id, email, hash.value, "House", "", Now()); !status.Ok()) { return status; }
    }
    for (const char* top : {"PlayerData", "PlayerQuestData"}) {
        const auto record = house->find(top);
        if (record == house->end()) continue;
        Result<std::optional<Json>> stored = tree.Get({top, id});
        if (!stored.Ok()) return Status::Fail(stored.error);
        if (stored.value) continue;
        Json value = *record;
        if (std::string_view(top) == "PlayerData" && value.is_object()) {
            value["playerName"] = email;
            value["playerId"] = id;
        }
        if (Status status = WriteLocked({top, id}, TreeValue::OfJson(std::move(value)), out); !status.Ok()) {
            return status;
        }
    }
    return Status::Success();
}

BackendCore::BackendCore(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
BackendCore::~BackendCore() {
    // The store's reports call into the core: they end before it does.
    impl->store->StopWatching();
}

Result<std::unique_ptr<BackendCore>> BackendCore::Open(CoreOptions options) {
    return Shielded("Open", [&]() -> Result<std::unique_ptr<BackendCore>> {
        using R = Result<std::unique_ptr<BackendCore>>;
        if (Status status = InitSodium(); !status.Ok()) return R::Fail(status.error);
        Result<std::unique_ptr<Store>> store = OpenStore(options.databaseFile, options.postgresUrl);
        if (!store.Ok()) return R::Fail(store.error);
        if (!options.socialVerifier) options.socialVerifier = std::make_shared<DevSocialVerifier>();
        const bool isNew = store.value->IsNew();
        if (isNew && options.seedJson.empty() && options.loadSeed) {
            Result<SeedInput> seed = options.loadSeed();
            if (!seed.Ok()) return R::Fail(seed.error);
            options.seedJson = std::move(seed.value.json);
            options.houseAccountEmail = std::move(seed.value.houseAccountEmail);
        }
        auto impl = std::make_unique<Impl>(std::move(options), std::move(store.value));
        if (isNew) {
            // Schema and seed in one transaction: a failed seed leaves a file that is still new,
            // and a file left empty by a crash is made and seeded whole on its next opening.
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
            if (Status status = impl->store->CreateSchema(); !status.Ok()) return R::Fail(status.error);
            if (Status locked = impl->store->LockTreeForWrite(); !locked.Ok()) return R::Fail(locked.error);
            Batch none;
            if (!impl->options.seedJson.empty()) {
                if (Status status = impl->SeedLocked(impl->options.seedJson, impl->options.houseAccountEmail, none);
                    !status.Ok()) {
                    return R::Fail(status.error);
                }
            }
            if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        }
        if (Status status = impl->mail.EnsureSchema(); !status.Ok()) return R::Fail(status.error);
        if (Status status = impl->accounts.EnsureSchema(); !status.Ok()) return R::Fail(status.error);
        if (Status status = impl->files.EnsureSchema(); !status.Ok()) return R::Fail(status.error);
        if (Status status = impl->uploads.EnsureSchema(); !status.Ok()) return R::Fail(status.error);
        Result<int64_t> version = impl->store->DataVersion();
        if (!version.Ok()) return R::Fail(version.error);
        impl->dataVersion = version.value;
        Impl* opened = impl.get();
        WarningSink warn = opened->options.warn;
        if (!warn) warn = [](const std::string& line) { std::cerr << "mealvillaged: " << line << "\n"; };
        Result<std::unique_ptr<Store>> reader = opened->store->OpenReader();
        if (!reader.Ok()) return R::Fail("cannot open " + opened->store->Describe() + ": " + reader.error);
        if (reader.value) {
            opened->feedStore = std::move(reader.value);
            opened->feedTree = std::make_unique<JsonTree>(*opened->feedStore);
        }
        if (Status status = opened->store->WatchChanges(
                [opened](const StoreChanges& changes) { return opened->NoticeStoreChanges(changes); }, warn);
            !status.Ok()) {
            return R::Fail(status.error);
        }
        return R::Of(std::unique_ptr<BackendCore>(new BackendCore(std::move(impl))));
    });
}

Status BackendCore::Seed(const Identity& who, std::string_view seedJson, std::string_view houseAccountEmail) {
    return Shielded("Seed", [&]() -> Status {
        if (!who.admin) return Status::Fail("permission denied: only the admin seeds the database");
        {
            Guard lock(*impl);
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return transaction.Started();
            if (Status locked = impl->store->LockTreeForWrite(); !locked.Ok()) return locked;
            Batch batch;
            if (Status status = impl->SeedLocked(seedJson, houseAccountEmail, batch); !status.Ok()) return status;
            if (Status status = transaction.Commit(); !status.Ok()) return status;
            impl->notifier.DropUnreadable(batch);
            impl->notifier.Enqueue(batch, impl->store->LastCommit());
        }
        impl->notifier.Deliver();
        return Status::Success();
    });
}

Result<std::string> ReadSeedFile(const std::filesystem::path& file) {
    // Binary mode passes the bytes on as they are, without line-ending changes on Windows.
    std::ifstream in(file, std::ios::binary);
    if (!in) return Result<std::string>::Fail("cannot read the seed file " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a read that fails partway, which would otherwise pass for a shorter file. An empty
    // file is no error here: it gives an empty text, which Open treats as no seed.
    if (in.bad()) return Result<std::string>::Fail("cannot read the seed file " + file.string());
    return Result<std::string>::Of(text.str());
}

}  // namespace Core
