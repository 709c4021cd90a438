// The write path. Every write, single or not, is a group of one or more (Set and SetTagged
// are groups of one) and goes the same way:
//  1. PrepareSet, without the lock: the path parsed, the value checked and put in the tree's
//     compact form (the fast writer; the slow way for what it will not vouch for).
//  2. CommitGroup, under the lock, in one transaction that first locks every row the group
//     will write: each write is judged in turn against the state the writes before it left
//     (its ETag, then the access rules on the record as it would leave it), applied, and its
//     subscribers' notices collected; a raid hit also takes the raider's charge and writes the
//     victim's revenge list and inbox. A write's own refusal leaves the others alone (but in
//     SetAtomic, whose writes are stored all or none); a fault rolls the whole group back. A
//     write with a `resolve` has its value made here, from the value stored. The commit may
//     leave the disk for later.
//  3. FinishGroup, without the lock: waits for the disk (one flush covers every group
//     committed before), delivers the notices, and then pushes each raid's message to the
//     victim's devices. Until then no writer is answered and nobody is told.
// Update is the one read-modify-write: a single transaction, under the lock, with the change
// run between the read and the write.
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "core/CoreImpl.h"
#include "core/DbPath.h"
#include "core/ETag.h"
#include "core/FriendNotice.h"
#include "core/RaidNotice.h"

namespace Core {

namespace {

// Subscribers of one path with one view (a player's friends watching their record) are told
// one value: it is read once for them all.
class ValuesRead {
public:
    Result<SharedText> For(Notifier& notifier, const Subscription& subscription) {
        const auto found = reads.find(std::pair(subscription.publicView, subscription.path));
        if (found != reads.end()) return Result<SharedText>::Of(found->second);
        Result<SharedText> value = notifier.ValueFor(subscription);
        if (value.Ok()) reads.emplace(std::pair(subscription.publicView, subscription.path), value.value);
        return value;
    }

private:
    std::map<std::pair<bool, std::vector<std::string>>, SharedText> reads;
};

}  // namespace

// A subscriber of a whole record, the usual case, is told of a change by comparing texts:
// the record's row holds the text its subscriber was last sent (so it is in the tree's own
// form) and the new text is in that form too. Every other subscriber is judged by reading its
// value before and after the write.
Status BackendCore::Impl::WriteLocked(const std::vector<std::string>& path, const TreeValue& value, Batch& out,
                                      const std::optional<std::string>* rowBefore) {
    out.written.push_back(path);
    std::vector<SubscriptionId> ids;
    Notifier::Affected(notifier.byPath, path, ids);
    bool record = false;
    if (path.size() == 2) {
        if (recordTops && recordTops->contains(path[0])) {
            record = true;
        } else {
            Result<bool> leaf = tree.IsLeaf(path[0]);
            if (!leaf.Ok()) return Status::Fail(leaf.error);
            record = !leaf.value;
            if (record && recordTops) recordTops->insert(path[0]);
        }
    }
    // Only a write of a record keeps its top holding records.
    if (!record && recordTops) recordTops->clear();
    const std::string key = record ? path[0] + "/" + path[1] : std::string();
    std::optional<std::string> oldRow;
    std::optional<SharedText> oldValue;  // the old row's value, when it had to be read
    if (record && !ids.empty() && rowBefore) {
        oldRow = *rowBefore;
    } else if (record && !ids.empty()) {
        Result<std::optional<std::string>> row = tree.RowText(key);
        if (!row.Ok()) return Status::Fail(row.error);
        oldRow = std::move(row.value);
    }
    std::vector<SharedText> before(ids.size());
    std::vector<bool> whole(ids.size(), false);
    ValuesRead readBefore;
    for (size_t i = 0; i < ids.size(); ++i) {
        const Subscription& subscription = notifier.subscriptions.at(ids[i]);
        if (record && !subscription.publicView && subscription.path == path) {
            whole[i] = true;
            if (!oldRow) continue;  // nothing there before
            if (subscription.last && *subscription.last == *oldRow) {
                before[i] = subscription.last;
                continue;
            }
            if (!oldValue) {
                Result<SharedText> read = notifier.ValueFor(subscription);
                if (!read.Ok()) return Status::Fail(read.error);
                oldValue = std::move(read.value);
            }
            before[i] = *oldValue;
            continue;
        }
        Result<SharedText> old = readBefore.For(notifier, subscription);
        if (!old.Ok()) return Status::Fail(old.error);
        before[i] = std::move(old.value);
    }
    if (Status status = record ? tree.SetRecord(key, value) : tree.Set(path, value); !status.Ok()) return status;
    ValuesRead readAfter;
    for (size_t i = 0; i < ids.size(); ++i) {
        SharedText after;
        if (whole[i]) {
            after = value.Text();
        } else {
            Result<SharedText> now = readAfter.For(notifier, notifier.subscriptions.at(ids[i]));
            if (!now.Ok()) return Status::Fail(now.error);
            after = std::move(now.value);
        }
        if (!SameText(after, before[i])) out.notices.push_back(Notice{ids[i], std::move(after), nullptr});
    }
    return Status::Success();
}

Result<std::optional<Json>> BackendCore::Impl::RecordAfter(const Identity& who, const std::vector<std::string>& p,
                                                           const TreeValue& value) {
    using R = Result<std::optional<Json>>;
    const bool judged =
        p.size() >= 2 && p[1] != who.userId && (p[0] == "PlayerData" || (p[0] == "PlayerQuestData" && who.reviewer));
    if (who.admin || !judged) return R::Of(std::nullopt);
    std::optional<Json> pruned = value.Parsed();
    if (p.size() == 2) return R::Of(std::move(pruned));
    Result<std::optional<Json>> record = tree.Get({p[0], p[1]});
    if (!record.Ok()) return R::Fail(record.error);
    Json whole = record.value ? std::move(*record.value) : Json();
    Place(whole, p, 2, std::move(pruned));
    if (whole.is_null() || (whole.is_structured() && whole.empty())) return R::Of(std::nullopt);
    return R::Of(std::optional<Json>(std::move(whole)));
}

struct PreparedWrite::Data {
    std::string pathText;
    std::vector<std::string> path;
    TreeValue value;
    std::string error;  // what is wrong with the path or the value
    // A record's friends list in the value's text, looked for here rather than under the lock.
    std::optional<MemberText> friends;
};

namespace {

// A friend's raid hit as it will be stored: the raider joins the victim's revenge list and
// the victim's inbox gets the message, returned for the push. `merged` is unchanged, and no
// message returned, when the write changed nothing a hit changes.
Result<std::optional<std::string>> AddRaidNoticeLocked(BackendCore::Impl* impl, const Identity& raider,
                                                       const Json& stored, Json& merged) {
    using R = Result<std::optional<std::string>>;
    const std::optional<RaidHit> hit = RaidHitOf(stored, merged);
    if (!hit) return R::Of(std::nullopt);
    Result<std::optional<Json>> name = impl->tree.Get({"PlayerData", raider.userId, "playerName"});
    if (!name.Ok()) return R::Fail(name.error);
    const std::string raiderName = name.value && name.value->is_string() ? name.value->get<std::string>() : "";
    merged = WithRaidNotice(std::move(merged), raider.userId, raiderName, *hit, impl->Now());
    return R::Of(RaidNoticeText(raiderName, *hit));
}

// The charge an accepted raid hit costs, taken from the raider's own record, which the rules
// have found holding one. Whole counts stay integers, as the game reads them.
Status TakeRaidChargeLocked(BackendCore::Impl& impl, const Identity& raider, Batch& batch) {
    Result<std::optional<Json>> record = impl.tree.Get({"PlayerData", raider.userId});
    if (!record.Ok()) return Status::Fail(record.error);
    Result<double> charges = impl.rules.ChargesOf(raider.userId);
    if (!charges.Ok()) return Status::Fail(charges.error);
    const double left = charges.value - 1;
    if (std::trunc(left) == left && std::abs(left) < 9e15)
        (*record.value)["charge"] = static_cast<int64_t>(left);
    else
        (*record.value)["charge"] = left;
    return impl.WriteLocked({"PlayerData", raider.userId}, TreeValue::OfJson(std::move(record.value)), batch);
}

// After the raid's commit: every device of the victim hears of it. Best effort: the inbox
// holds the notice whatever happens here.
void PushRaidNoticeLocked(BackendCore::Impl* impl, const std::string& victimId, const std::string& raiderId,
                          const std::string& text) {
    Result<std::vector<std::string>> tokens = impl->push.TokensOf(victimId);
    if (!tokens.Ok()) return;
    const std::string message = RaidPushMessage(raiderId, text);
    for (const std::string& token : tokens.value) {
        if (impl->push.Queue(token, message, impl->Now()).Ok()) (void)impl->notifier.TakePushLocked(token);
    }
}

// One write of a group, inside the group's transaction.
struct Applied {
    Status status;       // the write's own refusal
    bool fault = false;  // the status fails the group: the write may have changed the tree
    bool tagFromText = false;
    SharedText tagText;  // the written value as its writer reads it, when tagFromText
    std::string tag;
    std::optional<std::string> raidNotice;  // a raid hit's message, pushed to the victim once durable
    std::vector<std::string> friendsAdded;  // players the writer just befriended, told once durable
};

Applied Refusal(std::string error) {
    Applied applied;
    applied.status = Status::Fail(std::move(error));
    return applied;
}

Applied Fault(std::string error) {
    Applied applied = Refusal(std::move(error));
    applied.fault = true;
    return applied;
}

// A player's write of their own record that may change its friends list.
// `found`: the list in the written record's text, when the write's preparation looked.
bool MayChangeFriends(const Identity& who, const std::vector<std::string>& p, const TreeValue& value,
                      const MemberText* found) {
    if (who.admin || p.size() < 2 || p[0] != "PlayerData" || p[1] != who.userId) return false;
    if (p.size() > 2) return p[2] == "friends";
    if (found) return !found->sure || found->value;
    const SharedText& text = value.Text();
    return text && text->find("\"friends\"") != std::string::npos;
}

// Writes made as one leave each subscriber one value: the last.
void KeepLastNotices(Batch& batch) {
    std::set<SubscriptionId> seen;
    std::vector<Notice> kept;
    for (auto it = batch.notices.rbegin(); it != batch.notices.rend(); ++it) {
        if (seen.insert(it->id).second) kept.push_back(std::move(*it));
    }
    batch.notices.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
}

// A resolved write's value, from the value now at its path as its writer reads it.
Result<TreeValue> ResolvedLocked(BackendCore::Impl& impl, const GroupWrite& write) {
    using R = Result<TreeValue>;
    const PreparedWrite::Data& data = *write.write.Get();
    Result<ReadView> readable = impl.rules.CanRead(write.who, data.path);
    if (!readable.Ok()) return R::Fail(readable.error);
    Result<std::optional<Json>> current = impl.tree.Get(data.path);
    if (!current.Ok()) return R::Fail(current.error);
    Result<std::string> made =
        write.resolve(Dumped(Viewed(std::move(current.value), readable.value == ReadView::Public)));
    if (!made.Ok()) return R::Fail(made.error);
    Result<Json> value = ParseValue(made.value, maxPathDepth - data.path.size());
    if (!value.Ok()) return R::Fail("bad value for " + data.pathText + ": " + value.error);
    return R::Of(TreeValue::OfJson(std::move(value.value)));
}

// SetTagged's work on one write, under the lock in an open transaction.
Applied ApplyLocked(BackendCore::Impl& impl, const GroupWrite& write, Batch& batch) {
    const PreparedWrite::Data& data = *write.write.Get();
    const Identity& who = write.who;
    const std::vector<std::string>& p = data.path;
    // A stale write is told so first: judged against a value it never saw, the rules
    // would refuse what the writer's next try, on the current value, may do.
    if (write.ifMatch) {
        // The tag is of the value as this writer reads it (a friend's public part).
        Result<ReadView> readable = impl.rules.CanRead(who, p);
        if (!readable.Ok()) return Refusal(readable.error);
        Result<std::optional<Json>> current = impl.tree.Get(p);
        if (!current.Ok()) return Refusal(current.error);
        const std::optional<Json> seen = Viewed(std::move(current.value), readable.value == ReadView::Public);
        if (ETagOf(Dumped(seen)) != *write.ifMatch) return Refusal(etagMismatch);
    }
    TreeValue resolved;
    if (write.resolve) {
        Result<TreeValue> made = ResolvedLocked(impl, write);
        if (!made.Ok()) return Refusal(made.error);
        resolved = std::move(made.value);
    }
    const TreeValue& value = write.resolve ? resolved : data.value;
    // The raid and answer rules judge the whole record as this write would leave it.
    Result<std::optional<Json>> after = impl.RecordAfter(who, p, value);
    if (!after.Ok()) return Refusal(after.error);
    if (Status allowed = impl.rules.CanWrite(who, p, after.value); !allowed.Ok()) return Refusal(allowed.error);
    // A raid changes the public part only: the raider never saw the rest.
    const bool raid = !who.admin && p.size() >= 2 && p[0] == "PlayerData" && p[1] != who.userId;
    std::optional<Json> stored;
    if (raid && after.value) {
        Result<std::optional<Json>> record = impl.tree.Get({p[0], p[1]});
        if (!record.Ok()) return Refusal(record.error);
        stored = std::move(record.value);
    }
    Applied applied;
    // The friends list alone is compared: the stored one against the one the written value
    // leaves, without parsing the record.
    std::optional<FriendsBefore> friends;
    // The friends list in the written record's text.
    const MemberText* found = !write.resolve && data.friends ? &*data.friends : nullptr;
    if (MayChangeFriends(who, p, value, found)) {
        const std::string key = p[0] + "/" + p[1];
        Result<std::optional<std::string>> row = impl.tree.RowText(key);
        if (!row.Ok()) return Refusal(row.error);
        Result<FriendsBefore> before = FriendsBefore::Of(std::move(row.value), key, &impl.friendListsSeen);
        if (!before.Ok()) return Refusal(before.error);
        Result<std::vector<std::string>> added = before.value.AddedBy(p, value, who.userId, found);
        if (!added.Ok()) return Refusal(added.error);
        applied.friendsAdded = std::move(added.value);
        friends = std::move(before.value);
    }
    std::optional<Json> merged;
    if (stored) {
        merged = AccessRules::WithPublicFieldsOf(*stored, *after.value);
        Result<std::optional<std::string>> notice = AddRaidNoticeLocked(&impl, who, *stored, *merged);
        if (!notice.Ok()) return Refusal(notice.error);
        applied.raidNotice = std::move(notice.value);
        if (Status paid = TakeRaidChargeLocked(impl, who, batch); !paid.Ok()) return Fault(paid.error);
    }
    const Status written = merged ? impl.WriteLocked({p[0], p[1]}, TreeValue::OfJson(std::move(merged)), batch)
                                  : impl.WriteLocked(p, value, batch, friends ? &friends->RecordText() : nullptr);
    if (!written.Ok()) return Fault(written.error);
    if (friends && found) impl.friendListsSeen.Note(p[0] + "/" + p[1], value.Text(), *found);
    if (!write.wantTag) return applied;
    Result<ReadView> readable = impl.rules.CanRead(who, p);
    const bool publicView = readable.Ok() && readable.value == ReadView::Public;
    // Written whole at a record's depth, the value now at the path is the written one; its
    // tag is taken after the lock is let go.
    if (!stored && !publicView && p.size() == 2) {
        applied.tagFromText = true;
        applied.tagText = value.Text();
        return applied;
    }
    Result<std::optional<Json>> now = impl.tree.Get(p);
    if (!now.Ok()) return Fault(now.error);
    applied.tag = ETagOf(Dumped(Viewed(std::move(now.value), publicView)));
    return applied;
}

}  // namespace

PreparedWrite BackendCore::PrepareSet(std::string_view pathText, std::string_view json) {
    auto data = std::make_shared<PreparedWrite::Data>();
    try {
        data->pathText = std::string(pathText);
        Result<std::vector<std::string>> path = ParsePath(pathText);
        if (!path.Ok()) {
            data->error = path.error;
            return PreparedWrite(std::move(data));
        }
        data->path = std::move(path.value);
        const size_t depthAvailable = maxPathDepth - data->path.size();
        if (std::optional<CompactJsonText> fast = impl->compactJson.Make(json, depthAvailable)) {
            if (fast->empty) return PreparedWrite(std::move(data));
            data->value = TreeValue::OfText(std::move(fast->text));
            if (data->path.size() == 2 && data->path[0] == "PlayerData")
                data->friends = FindMemberText(*data->value.Text(), "friends");
            return PreparedWrite(std::move(data));
        }
        // The slow way: what the fast one would not vouch for, and the errors' texts.
        Result<Json> value = ParseValue(json, depthAvailable);
        if (!value.Ok())
            data->error = "bad value for " + std::string(pathText) + ": " + value.error;
        else
            data->value = TreeValue::OfJson(std::move(value.value));
    } catch (const std::exception& error) {
        data->error = std::string("internal error in PrepareSet: ") + error.what();
    } catch (...) { data->error = "internal error in PrepareSet"; }
    return PreparedWrite(std::move(data));
}

namespace {
struct RaidNoticePush {
    std::string victimId;
    std::string raiderId;
    std::string text;
};

struct FriendNotice {
    std::string addedId;
    std::string adderId;
};
}  // namespace

struct CommittedGroup::Data {
    std::vector<Result<std::string>> results;
    std::vector<bool> unflushed;  // written, but not to be acknowledged before the flush
    uint64_t commit = 0;          // the store's commit, when there was one
    std::vector<RaidNoticePush> raidNotices;
    std::vector<FriendNotice> friendNotices;
};

CommittedGroup BackendCore::Impl::CommitGroup(std::vector<GroupWrite>& writes, const char* call, bool allOrNothing) {
    auto group = std::make_shared<CommittedGroup::Data>();
    std::vector<Result<std::string>>& results = group->results;
    results.resize(writes.size());
    group->unflushed.assign(writes.size(), false);
    const auto failAll = [&results](const std::string& error) {
        for (Result<std::string>& result : results) {
            if (result.Ok()) result = Result<std::string>::Fail(error);
        }
    };
    try {
        bool any = false;
        for (size_t i = 0; i < writes.size(); ++i) {
            const std::shared_ptr<PreparedWrite::Data>& data = writes[i].write.Get();
            if (!data)
                results[i] = Result<std::string>::Fail("a write of a group was not prepared");
            else if (!data->error.empty())
                results[i] = Result<std::string>::Fail(data->error);
            else
                any = true;
        }
        if (allOrNothing) {
            for (const Result<std::string>& result : results) {
                if (!result.Ok()) {
                    failAll(result.error);
                    return CommittedGroup(std::move(group));
                }
            }
        }
        if (!any) return CommittedGroup(std::move(group));
        std::vector<Applied> applied(writes.size());
        {
            Guard lock(*this);
            Transaction transaction(*store, true);
            if (!transaction.Started().Ok()) {
                failAll(transaction.Started().error);
                return CommittedGroup(std::move(group));
            }
            std::vector<std::vector<std::string>> paths;
            for (size_t i = 0; i < writes.size(); ++i) {
                if (!results[i].Ok()) continue;
                const std::vector<std::string>& p = writes[i].write.Get()->path;
                paths.push_back(p);
                // A raid hit also takes a charge from the raider's own record.
                const Identity& who = writes[i].who;
                if (!who.admin && p.size() >= 2 && p[0] == "PlayerData" && p[1] != who.userId && who.SignedIn())
                    paths.push_back({"PlayerData", who.userId});
            }
            if (Status locked = store->LockForWrite(paths); !locked.Ok()) {
                failAll(locked.error);
                return CommittedGroup(std::move(group));
            }
            Batch batch;
            recordTops.emplace();
            struct Forget {
                std::optional<std::set<std::string, std::less<>>>& tops;
                ~Forget() { tops.reset(); }
            } forget{recordTops};
            for (size_t i = 0; i < writes.size(); ++i) {
                if (!results[i].Ok()) continue;
                applied[i] = ApplyLocked(*this, writes[i], batch);
                if (applied[i].fault) {
                    // Rolled back whole: the writes before this one are not stored either.
                    failAll(applied[i].status.error);
                    return CommittedGroup(std::move(group));
                }
                if (!applied[i].status.Ok()) results[i] = Result<std::string>::Fail(applied[i].status.error);
                if (allOrNothing && !results[i].Ok()) {
                    failAll(results[i].error);
                    return CommittedGroup(std::move(group));
                }
            }
            if (allOrNothing) KeepLastNotices(batch);
            if (Status status = transaction.Commit(); !status.Ok()) {
                failAll(status.error);
                return CommittedGroup(std::move(group));
            }
            group->commit = store->LastCommit();
            notifier.DropUnreadable(batch);
            notifier.Enqueue(batch, group->commit);
        }
        for (size_t i = 0; i < writes.size(); ++i) {
            if (!results[i].Ok()) continue;
            group->unflushed[i] = true;
            if (applied[i].raidNotice) {
                const std::vector<std::string>& p = writes[i].write.Get()->path;
                group->raidNotices.push_back(
                    RaidNoticePush{p[1], writes[i].who.userId, std::move(*applied[i].raidNotice)});
            }
            for (std::string& added : applied[i].friendsAdded)
                group->friendNotices.push_back(FriendNotice{std::move(added), writes[i].who.userId});
            if (!applied[i].tagFromText)
                results[i].value = std::move(applied[i].tag);
            else
                results[i].value = applied[i].tagText ? ETagOfText(*applied[i].tagText) : ETagOf(std::nullopt);
        }
    } catch (const std::exception& error) {
        failAll(std::string("internal error in ") + call + ": " + error.what());
    } catch (...) { failAll(std::string("internal error in ") + call); }
    return CommittedGroup(std::move(group));
}

std::vector<Result<std::string>> BackendCore::Impl::FinishGroup(CommittedGroup committed) {
    const std::shared_ptr<CommittedGroup::Data>& group = committed.Get();
    if (!group) return {};
    if (group->commit > 0) {
        const Status flushed = notifier.DeliverWhenDurable(group->commit);
        if (!flushed.Ok()) {
            for (size_t i = 0; i < group->results.size(); ++i) {
                if (group->unflushed[i]) group->results[i] = Result<std::string>::Fail(flushed.error);
            }
        }
        if (flushed.Ok() && !group->raidNotices.empty()) {
            // In a transaction of its own: the messages taken for the watchers go out with its commit.
            Guard lock(*this);
            Transaction transaction(*store);
            if (transaction.Started().Ok()) {
                const size_t queued = notifier.Queued();
                for (const RaidNoticePush& push : group->raidNotices) {
                    PushRaidNoticeLocked(this, push.victimId, push.raiderId, push.text);
                }
                if (!transaction.Commit().Ok()) notifier.Unqueue(queued);
            }
        }
        if (flushed.Ok() && !group->friendNotices.empty()) {
            uint64_t told = 0;
            for (const FriendNotice& notice : group->friendNotices)
                told = std::max(told, TellFriendAdded(notice.addedId, notice.adderId));
            if (told > 0) (void)notifier.DeliverWhenDurable(told);
        }
        if (!group->raidNotices.empty() || !group->friendNotices.empty()) notifier.Deliver();
    }
    return std::move(group->results);
}

// Best effort, after the adder's write is durable: the added player's inbox gets the message
// in a transaction of its own. A player with no record is not told. Returns the commit that
// holds the message; 0 when there is none.
uint64_t BackendCore::Impl::TellFriendAdded(const std::string& addedId, const std::string& adderId) {
    Guard lock(*this);
    Transaction transaction(*store);
    if (!transaction.Started().Ok()) return 0;
    const std::vector<std::string> record{"PlayerData", addedId};
    if (!store->LockForWrite({record}).Ok()) return 0;
    Result<std::optional<Json>> added = tree.Get(record);
    if (!added.Ok() || !added.value || !added.value->is_object()) return 0;
    Result<std::optional<Json>> name = tree.Get({"PlayerData", adderId, "playerName"});
    if (!name.Ok()) return 0;
    const std::string adderName = name.value && name.value->is_string() ? name.value->get<std::string>() : "";
    const auto menu = added.value->find("menu");
    Json told = WithInboxMessage(menu != added.value->end() ? *menu : Json::object(), FriendNoticeText(adderName));
    Batch batch;
    if (!WriteLocked({"PlayerData", addedId, "menu"}, TreeValue::OfJson(std::move(told)), batch).Ok()) return 0;
    if (!transaction.Commit().Ok()) return 0;
    notifier.DropUnreadable(batch);
    notifier.Enqueue(batch, store->LastCommit());
    return store->LastCommit();
}

CommittedGroup BackendCore::CommitGroup(std::vector<GroupWrite> writes) {
    return impl->CommitGroup(writes, "CommitGroup");
}

std::vector<Result<std::string>> BackendCore::FinishGroup(CommittedGroup group) {
    try {
        return impl->FinishGroup(std::move(group));
    } catch (...) {
        // Only running out of memory gets here; the group's answers are lost with it.
        return {};
    }
}

std::vector<Result<std::string>> BackendCore::SetAtomic(std::vector<GroupWrite> writes) {
    const size_t count = writes.size();
    std::vector<Result<std::string>> results = FinishGroup(impl->CommitGroup(writes, "SetAtomic", true));
    results.resize(count, Result<std::string>::Fail("internal error in SetAtomic"));
    return results;
}

std::vector<Result<std::string>> BackendCore::SetGroup(std::vector<GroupWrite> writes) {
    const size_t count = writes.size();
    std::vector<Result<std::string>> results = FinishGroup(impl->CommitGroup(writes, "SetGroup"));
    results.resize(count, Result<std::string>::Fail("internal error in SetGroup"));
    return results;
}

Status BackendCore::Set(const Identity& who, std::string_view pathText, std::string_view json) {
    std::vector<GroupWrite> writes{GroupWrite{who, PrepareSet(pathText, json), std::nullopt, false}};
    std::vector<Result<std::string>> results = FinishGroup(impl->CommitGroup(writes, "Set"));
    return results.empty() ? Status::Fail("internal error in Set") : Status{std::move(results[0].error)};
}

Result<std::string> BackendCore::SetTagged(const Identity& who, std::string_view pathText, std::string_view json,
                                           const std::optional<std::string>& ifMatch) {
    std::vector<GroupWrite> writes{GroupWrite{who, PrepareSet(pathText, json), ifMatch, true}};
    std::vector<Result<std::string>> results = FinishGroup(impl->CommitGroup(writes, "SetTagged"));
    return results.empty() ? Result<std::string>::Fail("internal error in SetTagged") : std::move(results[0]);
}

Result<std::string> BackendCore::Update(const Identity& who, std::string_view pathText, const Change& change) {
    return Shielded("Update", [&]() -> Result<std::string> {
        using R = Result<std::string>;
        Result<std::vector<std::string>> path = ParsePath(pathText);
        if (!path.Ok()) return R::Fail(path.error);
        if (!change) return R::Fail("an update needs a change");
        const std::vector<std::string>& p = path.value;
        std::string written;
        {
            Guard lock(*impl);
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
            if (Status locked = impl->store->LockForWrite({p}); !locked.Ok()) return R::Fail(locked.error);
            Result<ReadView> readable = impl->rules.CanRead(who, p);
            if (!readable.Ok()) return R::Fail(readable.error);
            if (readable.value != ReadView::Whole)
                return R::Fail("permission denied: an update needs the whole value of " + std::string(pathText));
            Result<std::optional<Json>> current = impl->tree.Get(p);
            if (!current.Ok()) return R::Fail(current.error);
            Result<std::string> next = change(Dumped(current.value));
            if (!next.Ok()) return R::Fail(next.error);
            Result<Json> value = ParseValue(next.value, maxPathDepth - p.size());
            if (!value.Ok()) return R::Fail("bad value for " + std::string(pathText) + ": " + value.error);
            std::optional<Json> pruned = std::move(value.value);
            if (Prune(*pruned)) pruned.reset();
            written = pruned ? pruned->dump() : "null";
            Result<std::optional<Json>> after = impl->RecordAfter(who, p, TreeValue::OfJson(pruned));
            if (!after.Ok()) return R::Fail(after.error);
            if (Status allowed = impl->rules.CanWrite(who, p, after.value); !allowed.Ok())
                return R::Fail(allowed.error);
            Batch batch;
            if (Status status = impl->WriteLocked(p, TreeValue::OfJson(std::move(pruned)), batch); !status.Ok()) {
                return R::Fail(status.error);
            }
            if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
            impl->notifier.DropUnreadable(batch);
            impl->notifier.Enqueue(batch, impl->store->LastCommit());
        }
        impl->notifier.Deliver();
        return R::Of(std::move(written));
    });
}

}  // namespace Core
