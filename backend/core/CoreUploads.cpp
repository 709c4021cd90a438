// Resumable uploads: sessions in the database, so a chunk may reach any server sharing it.
#include "core/CoreImpl.h"

namespace Core {

// Passes each upload call on to the session store, inside Shielded and with the core's lock held
// for the whole store call. StartUpload opens a session and returns the id that the appends,
// lookups and the end then name it by.
Result<std::string> BackendCore::StartUpload(const Identity& who, std::string_view objectName,
                                             const ObjectDetails& details) {
    return Shielded("StartUpload", [&]() -> Result<std::string> {
        // Permission is judged here, before the lock is taken, so a refused caller starts no
        // session. The later calls take no Identity; the one given here is kept in the session.
        if (Status status = MayUpload(who, objectName); !status.Ok()) return Result<std::string>::Fail(status.error);
        Guard lock(*impl);
        return impl->uploads.Start(PendingUpload{who, std::string(objectName), details, {}, 0}, impl->Now());
    });
}

Result<UploadProgress> BackendCore::AppendUpload(std::string_view id, int64_t offset, std::string_view chunk) {
    return Shielded("AppendUpload", [&]() -> Result<UploadProgress> {
        Guard lock(*impl);
        return impl->uploads.Append(id, offset, chunk, impl->Now());
    });
}

Result<std::optional<PendingUpload>> BackendCore::FindUpload(std::string_view id, bool withBytes) {
    return Shielded("FindUpload", [&]() -> Result<std::optional<PendingUpload>> {
        Guard lock(*impl);
        return impl->uploads.Find(id, withBytes, impl->Now());
    });
}

Status BackendCore::EndUpload(std::string_view id) {
    return Shielded("EndUpload", [&]() -> Status {
        Guard lock(*impl);
        // Ending goes by the id alone; the other three calls also pass the current time.
        return impl->uploads.End(id);
    });
}

}  // namespace Core
