#pragma once
// Meal kinds and submission kinds, shared by the quest records' users.
#include <cstdint>

// The meals, 0-based; quest numbers shown on buttons count from 1.
enum class QuestType : int32_t { Breakfast = 0, Lunch = 1, Dinner = 2 };

// The kind of a meal submission: a photo or a short note.
enum class QuestSubmissionType : int32_t { Photo = 0, Text = 1 };
