/*
 * Checks which child node a BulidingPfb leaves active for a level: level n shows entry n - 1, a
 * level beyond the array shows its last entry, and zero or less shows none. A parameterised suite
 * runs four looks past both ends of that range, and a separate test puts a null in the array. Both
 * build the nodes by hand and call RefreshByLevel directly, so no frame has to be stepped.
 */
#include "village/BulidingPfb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Runtime.h"
#include "support/CaseName.h"

namespace {

struct LookCase {
    int level;
    int shown;  // index of the look shown, -1 for none
};
void PrintTo(const LookCase& c, std::ostream* out) {
    *out << "level " << c.level << " shows " << (c.shown < 0 ? "none" : "look " + std::to_string(c.shown));
}

class BulidingPfbLevels : public testing::TestWithParam<LookCase> {};

TEST_P(BulidingPfbLevels, ShowsExactlyTheLookOfTheLevel) {
    Engine::Runtime runtime;
    Engine::Node* slot = runtime.CreateNode("slot");
    auto* pfb = slot->AddComponent<BulidingPfb>();
    for (int i = 0; i < 4; ++i) pfb->pfbArr.push_back(slot->CreateChild("look" + std::to_string(i)));
    // Every look starts shown, so a look that should be hidden and is not stays visible.
    pfb->RefreshByLevel(GetParam().level, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pfb->pfbArr[i]->ActiveSelf(), i == GetParam().shown) << "look " << i;
    EXPECT_EQ(pfb->buildLevel, GetParam().level);
    EXPECT_EQ(pfb->breakLevel, 3);
}

INSTANTIATE_TEST_SUITE_P(FourLooks, BulidingPfbLevels,
                         testing::Values(LookCase{0, -1}, LookCase{1, 0}, LookCase{4, 3}, LookCase{5, 3},
                                         LookCase{6, 3}, LookCase{-2, -1}),
                         TestSupport::PrintedName());

TEST(BulidingPfb, MissingLookShowsNothing) {
    Engine::Runtime runtime;
    Engine::Node* slot = runtime.CreateNode("slot");
    auto* pfb = slot->AddComponent<BulidingPfb>();
    Engine::Node* first = slot->CreateChild("look0");
    // Level 2 picks index 1, the null, so look0 has to be hidden although nothing takes its place.
    pfb->pfbArr = {first, nullptr};
    pfb->RefreshByLevel(2, 0);
    EXPECT_FALSE(first->ActiveSelf());
    pfb->RefreshByLevel(9, 0);  // beyond the looks: the last entry, which is missing
    EXPECT_FALSE(first->ActiveSelf());
}

}  // namespace
