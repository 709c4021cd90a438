#pragma once
// How adding a friend by e-mail ended.
enum class FriendAdded { Added, AlreadyFriends, NotFound, Self, NoRecord, SearchFailed };
