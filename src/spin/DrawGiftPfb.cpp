/*
 * Keeps the whole reward and repeats its kind and amount separately.
 */
#include "spin/DrawGiftPfb.h"

void DrawGiftPfb::InitPfb(const DrawReward& dr) {
    drawReward = dr;
    giftType = dr.typeId;
    giftNum = dr.num;
}
