/*
 * Fills the reward panel with a sentence and one row per kind paid, then shows it.
 */
#include "quests/RewardTakenPanel.h"

#include <string>

#include "engine/Node.h"

namespace {

void ShowRow(Engine::Node* row, int64_t amount) {
    if (!row) return;
    row->SetActive(amount > 0);
    if (amount > 0) Lumenkit::StageActorSimplify::SetString(row->FindChild("Amount"), "+" + std::to_string(amount));
}

}  // namespace

// Compares what was paid with what was given: 150 coins and 5 energy given but only 2 energy paid
// names the paid amounts and adds that the energy is full. Nothing given is tested first, since
// then nothing is paid either.
std::string RewardTakenPanel::Summary(const Common::Reward& paid, const Common::Reward& worth) {
    if (worth.Empty()) return "The reviewer's reply came without gifts.";
    const std::string full = worth.energy > paid.energy ? " Your energy is full." : "";
    if (paid.Empty()) return "Your energy is full, so there was nothing to add.";
    return "You got " + Common::DescribeReward(paid) + "." + full;
}

void RewardTakenPanel::ShowReward(const Common::Reward& paid, const Common::Reward& worth) {
    SetString(summary, Summary(paid, worth));
    ShowRow(coinRow, paid.coin);
    ShowRow(energyRow, paid.energy);
    Show();
}
