// The file bucket, analytics events and push messages.
//
// A push message is queued in the store and handed to the token's watcher, if this core has
// one, in the same transaction (Notifier::TakePushLocked): taken from the queue only if the
// commit holds, delivered only once it is on disk, so each message reaches its device once.
#include "core/CoreImpl.h"
#include "core/DbPath.h"

namespace Core {

// Checks the caller before taking the lock, then hands the bytes on with the caller's id and the
// core's time. An admin may use any name, yet the id handed on is still the admin's own.
Result<std::string> BackendCore::Upload(const Identity& who, std::string_view objectName, std::string_view bytes) {
    return Shielded("Upload", [&]() -> Result<std::string> {
        using R = Result<std::string>;
        if (!who.SignedIn()) return R::Fail("permission denied: sign in to upload");
        if (!who.admin && !objectName.starts_with(who.userId)) {
            return R::Fail("permission denied: object names start with your user id");
        }
        Guard lock(*impl);
        return impl->files.Put(std::string(objectName), bytes, who.userId, impl->Now());
    });
}

// Reviewers are let through here but not in Upload or DeleteObject: they may look at other
// accounts' objects, not add or remove them.
Result<std::string> BackendCore::DownloadAddress(const Identity& who, std::string_view objectName) {
    return Shielded("DownloadAddress", [&]() -> Result<std::string> {
        using R = Result<std::string>;
        if (!who.SignedIn()) return R::Fail("permission denied: sign in to ask for a download address");
        if (!who.admin && !who.reviewer && !objectName.starts_with(who.userId)) {
            return R::Fail("permission denied: not your object");
        }
        Guard lock(*impl);
        return impl->files.Address(std::string(objectName));
    });
}

// Takes no Identity: the token, passed to the file store with the name, stands in for an account
// check.
Result<std::string> BackendCore::Download(std::string_view objectName, std::string_view token) {
    return Shielded("Download", [&]() -> Result<std::string> {
        Guard lock(*impl);
        return impl->files.Read(std::string(objectName), token);
    });
}

namespace {

// Shared by DescribeObject and ReadObject, which tell a missing object apart from a failed lookup.
const char* const noObject = "no object named ";

// The check for reads made as an account rather than with an object's token. It looks only at the
// caller and the name, so it runs before the lock and says nothing about whether the object
// exists.
Status MayRead(const Identity& who, std::string_view objectName) {
    if (!who.SignedIn()) return Status::Fail("permission denied: sign in to read objects without their token");
    if (!who.admin && !who.reviewer && !objectName.starts_with(who.userId)) {
        return Status::Fail("permission denied: not your object");
    }
    return Status::Success();
}

}  // namespace

// Permission comes first, then the form of the name, so a caller without the right gets the
// permission error whatever the name looks like. It takes no lock and reads nothing from the
// store, so it can be asked before the bytes are at hand; UploadObject runs it again itself.
Status BackendCore::MayUpload(const Identity& who, std::string_view objectName) {
    if (!who.SignedIn()) return Status::Fail("permission denied: sign in to upload");
    if (!who.admin && !objectName.starts_with(who.userId)) {
        return Status::Fail("permission denied: object names start with your user id");
    }
    return FileStore::CheckName(objectName);
}

Result<ObjectInfo> BackendCore::UploadObject(const Identity& who, std::string_view objectName, std::string_view bytes,
                                             const ObjectDetails& details) {
    return Shielded("UploadObject", [&]() -> Result<ObjectInfo> {
        if (Status status = MayUpload(who, objectName); !status.Ok()) return Result<ObjectInfo>::Fail(status.error);
        Guard lock(*impl);
        return impl->files.Put(std::string(objectName), bytes, who.userId, impl->Now(), details);
    });
}

Result<ObjectInfo> BackendCore::DescribeObject(const Identity& who, std::string_view objectName) {
    return Shielded("DescribeObject", [&]() -> Result<ObjectInfo> {
        using R = Result<ObjectInfo>;
        if (Status status = MayRead(who, objectName); !status.Ok()) return R::Fail(status.error);
        Guard lock(*impl);
        // The answer has two layers: a failed Result is an error of the lookup, passed on as it
        // is, while an empty optional inside a good one means there is no such object.
        Result<std::optional<ObjectInfo>> info = impl->files.Describe(std::string(objectName));
        if (!info.Ok()) return R::Fail(info.error);
        if (!info.value) return R::Fail(noObject + std::string(objectName));
        return R::Of(std::move(*info.value));
    });
}

Result<ObjectBytes> BackendCore::ReadObject(const Identity& who, std::string_view objectName) {
    return Shielded("ReadObject", [&]() -> Result<ObjectBytes> {
        using R = Result<ObjectBytes>;
        if (Status status = MayRead(who, objectName); !status.Ok()) return R::Fail(status.error);
        Guard lock(*impl);
        Result<std::optional<ObjectInfo>> info = impl->files.Describe(std::string(objectName));
        if (!info.Ok()) return R::Fail(info.error);
        if (!info.value) return R::Fail(noObject + std::string(objectName));
        // Read under the same lock as the details above, so no upload or delete through this core
        // can come between the two and pair old details with new bytes.
        Result<std::string> bytes = impl->files.Bytes(std::string(objectName));
        if (!bytes.Ok()) return R::Fail(bytes.error);
        return R::Of(ObjectBytes{std::move(*info.value), std::move(bytes.value)});
    });
}

Result<ObjectBytes> BackendCore::DownloadObject(std::string_view objectName, std::string_view token) {
    return Shielded("DownloadObject", [&]() -> Result<ObjectBytes> {
        using R = Result<ObjectBytes>;
        Guard lock(*impl);
        // The token goes to this read first and a failure ends the call, so the details are looked
        // up only after the read has succeeded.
        Result<std::string> bytes = impl->files.Read(std::string(objectName), token);
        if (!bytes.Ok()) return R::Fail(bytes.error);
        Result<std::optional<ObjectInfo>> info = impl->files.Describe(std::string(objectName));
        if (!info.Ok()) return R::Fail(info.error);
        if (!info.value) return R::Fail("no such object, or the token does not match");
        return R::Of(ObjectBytes{std::move(*info.value), std::move(bytes.value)});
    });
}

Status BackendCore::DeleteObject(const Identity& who, std::string_view objectName) {
    return Shielded("DeleteObject", [&]() -> Status {
        if (!who.SignedIn()) return Status::Fail("permission denied: sign in to delete objects");
        if (!who.admin && !objectName.starts_with(who.userId)) {
            return Status::Fail("permission denied: not your object");
        }
        Guard lock(*impl);
        return impl->files.Remove(std::string(objectName));
    });
}

Result<ObjectPage> BackendCore::ListObjects(const Identity& who, std::string_view prefix, std::string_view delimiter,
                                            std::string_view pageToken, size_t maxResults) {
    return Shielded("ListObjects", [&]() -> Result<ObjectPage> {
        using R = Result<ObjectPage>;
        if (!who.SignedIn()) return R::Fail("permission denied: sign in to list objects");
        // The prefix is judged, not each object found, so an ordinary account has to name one.
        // With the user id "u1" an empty prefix is refused and "u1/" passes; admins and reviewers
        // may leave it empty.
        if (!who.admin && !who.reviewer && !prefix.starts_with(who.userId)) {
            return R::Fail("permission denied: list a prefix starting with your user id");
        }
        // The count is unsigned, so 0 is the sole value refused here; a large one goes to the file
        // store as given.
        if (maxResults == 0) return R::Fail("maxResults must be at least 1");
        Guard lock(*impl);
        return impl->files.List(std::string(prefix), std::string(delimiter), std::string(pageToken), maxResults);
    });
}

Status BackendCore::LogEvent(const Identity& who, std::string_view name, double value, std::string_view paramsJson) {
    return Shielded("LogEvent", [&]() -> Status {
        if (!who.SignedIn()) return Status::Fail("permission denied: sign in to send analytics events");
        Guard lock(*impl);
        // The user id stored with the event is what Events later filters by when a reviewer asks.
        return impl->events.Append(std::string(name), value, std::string(paramsJson), impl->Now(), who.userId);
    });
}

Result<std::vector<Event>> BackendCore::Events(const Identity& who, const std::optional<std::string>& name) {
    return Shielded("Events", [&]() -> Result<std::vector<Event>> {
        using R = Result<std::vector<Event>>;
        if (!who.admin && !who.reviewer) return R::Fail("permission denied: only the admin reads events");
        Guard lock(*impl);
        R list = impl->events.List(name);
        // A reviewer sees the events of their own account (their replies' turnaround) only.
        if (list.Ok() && !who.admin) {
            // Filtered after the read, since List is given the name alone. A failed list skips
            // this step and is returned with its error.
            std::erase_if(list.value, [&](const Event& event) { return event.userId != who.userId; });
        }
        return list;
    });
}

Result<std::string> BackendCore::RegisterInstallation(const Identity& who, std::string_view installationId) {
    return Shielded("RegisterInstallation", [&]() -> Result<std::string> {
        // Tests the id itself because WatchPush compares the registered owner with the caller's id
        // and turns empty ids away: a token registered under none could not be watched.
        if (who.userId.empty()) {
            return Result<std::string>::Fail(
                "permission denied: push registrations belong to an account; sign in first");
        }
        Guard lock(*impl);
        return impl->push.Register(std::string(installationId), who.userId, impl->Now());
    });
}

// The message is stored before TakePushLocked runs, so that a watcher's take can find it, and both
// steps share one transaction. With no watcher here the message stays in the store, where a later
// WatchPush can take it.
Status BackendCore::QueuePushMessage(const Identity& who, std::string_view token, std::string_view messageJson) {
    return Shielded("QueuePushMessage", [&]() -> Status {
        if (!who.admin) return Status::Fail("permission denied: only the admin sends push messages");
        Result<Json> message = ParseValue(messageJson, maxPathDepth);
        if (!message.Ok() || !message.value.is_object()) return Status::Fail("a push message must be a JSON object");
        {
            Guard lock(*impl);
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return transaction.Started();
            if (Status status = impl->push.Queue(std::string(token), message.value.dump(), impl->Now()); !status.Ok()) {
                return status;
            }
            // Marks how long the notifier's queue is before the take. Leaving without Commit
            // undoes the work in the store but not this queue in memory, so each failure below
            // cuts it back to the mark; otherwise a watcher could get a message that is still
            // stored, and get it again later.
            const size_t queued = impl->notifier.Queued();
            if (Status status = impl->notifier.TakePushLocked(std::string(token)); !status.Ok()) {
                impl->notifier.Unqueue(queued);
                return status;
            }
            if (Status status = transaction.Commit(); !status.Ok()) {
                impl->notifier.Unqueue(queued);
                return status;
            }
        }
        impl->notifier.Deliver();
        return Status::Success();
    });
}

Result<size_t> BackendCore::QueuePushToAccount(const Identity& who, std::string_view userId,
                                               std::string_view messageJson) {
    return Shielded("QueuePushToAccount", [&]() -> Result<size_t> {
        using R = Result<size_t>;
        if (!who.admin) return R::Fail("permission denied: only the admin sends push messages");
        Result<Json> message = ParseValue(messageJson, maxPathDepth);
        if (!message.Ok() || !message.value.is_object()) return R::Fail("a push message must be a JSON object");
        // Dumped once from the parsed value, so each token gets the same text and input that is
        // not a JSON object never reaches the queue.
        const std::string text = message.value.dump();
        size_t sent = 0;
        {
            Guard lock(*impl);
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
            Result<std::vector<std::string>> tokens = impl->push.TokensOf(std::string(userId));
            if (!tokens.Ok()) return R::Fail(tokens.error);
            // One mark for the whole loop, since the account's tokens succeed or fail together. If
            // the second of three fails, Unqueue also removes what the first had put in, and
            // nothing is committed.
            const size_t queued = impl->notifier.Queued();
            for (const std::string& token : tokens.value) {
                Status status = impl->push.Queue(token, text, impl->Now());
                if (status.Ok()) status = impl->notifier.TakePushLocked(token);
                if (!status.Ok()) {
                    impl->notifier.Unqueue(queued);
                    return R::Fail(status.error);
                }
            }
            if (Status status = transaction.Commit(); !status.Ok()) {
                impl->notifier.Unqueue(queued);
                return R::Fail(status.error);
            }
            // Counts the account's tokens, not the watchers reached: an account without tokens
            // gives 0 and still succeeds.
            sent = tokens.value.size();
        }
        impl->notifier.Deliver();
        return R::Of(sent);
    });
}

Result<SubscriptionId> BackendCore::WatchPush(const Identity& who, std::string_view token, ValueCallback callback) {
    return Shielded("WatchPush", [&]() -> Result<SubscriptionId> {
        using R = Result<SubscriptionId>;
        if (token.empty() || !callback) return R::Fail("watching push messages needs a token and a callback");
        SubscriptionId id = 0;
        {
            Guard lock(*impl);
            // Unknown and foreign tokens get the same answer, so tokens cannot be probed.
            Result<std::optional<std::string>> owner = impl->push.Owner(std::string(token));
            if (!owner.Ok()) return R::Fail(owner.error);
            // An unknown token has an empty owner, which compares unequal to any id, so it ends in
            // this same refusal. The test for an empty userId turns away callers without an
            // account whatever the owner is.
            if (who.userId.empty() || owner.value != who.userId) {
                return R::Fail("permission denied: only the account that registered a push token watches it");
            }
            // No path or key is set. The passes in CoreReads.cpp that walk all subscriptions skip
            // those with a pushToken, so this one is not sent the value of an empty path.
            Subscription subscription;
            subscription.pushToken = std::string(token);
            subscription.callback =
                std::make_shared<SharedValueCallback>([callback = std::move(callback)](const SharedJson& json) {
                    callback(json ? std::optional<std::string>(*json) : std::nullopt);
                });
            // Added before the take below, so that messages queued while nobody watched go to this
            // subscription. The lock is held throughout, so no other call on this core can take
            // them in between.
            id = impl->notifier.Add(std::move(subscription));
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
            const size_t queued = impl->notifier.Queued();
            if (Status status = impl->notifier.TakePushLocked(std::string(token)); !status.Ok()) {
                impl->notifier.Unqueue(queued);
                return R::Fail(status.error);
            }
            if (Status status = transaction.Commit(); !status.Ok()) {
                impl->notifier.Unqueue(queued);
                return R::Fail(status.error);
            }
        }
        // Delivery starts before the id is returned, so the callback must not count on the caller
        // knowing the id yet.
        impl->notifier.Deliver();
        return R::Of(id);
    });
}

}  // namespace Core
