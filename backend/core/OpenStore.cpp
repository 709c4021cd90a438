/*
 * Returns whichever concrete store it opens as a Store and passes an open error on; a PostgreSQL
 * address that fails is an error, with no fallback to databaseFile.
 */
#include "core/OpenStore.h"

#include "core/PgStore.h"
#include "core/SqliteStore.h"

namespace Core {

Result<std::unique_ptr<Store>> OpenStore(const std::string& databaseFile, const std::string& postgresUrl) {
    using R = Result<std::unique_ptr<Store>>;
    if (!postgresUrl.empty()) {
        Result<std::unique_ptr<PgStore>> store = PgStore::Open(postgresUrl);
        if (!store.Ok()) return R::Fail(store.error);
        return R::Of(std::move(store.value));
    }
    Result<std::unique_ptr<SqliteStore>> store = SqliteStore::Open(databaseFile);
    if (!store.Ok()) return R::Fail(store.error);
    return R::Of(std::move(store.value));
}

}  // namespace Core
