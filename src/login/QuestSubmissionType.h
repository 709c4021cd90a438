#pragma once
// The kind of a meal submission: a photo or a short note.
#include <cstdint>

enum class QuestSubmissionType : int32_t { Photo = 0, Text = 1 };
