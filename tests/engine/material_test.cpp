/*
 * Checks the defaults of a Material and how its transparency level and blend pair decide
 * IsTransparent(). The blend setters return the same answer as 1 or 0, so the table compares both
 * for each case.
 */
#include <gtest/gtest.h>

#include "engine/material.h"

namespace {

TEST(Material, Defaults) {
    Material m;
    EXPECT_EQ(m.shadeMode, 2);
    EXPECT_EQ(m.srcBlend, BLEND_ONE);
    EXPECT_EQ(m.dstBlend, BLEND_ZERO);
    EXPECT_FLOAT_EQ(m.r, 0.5f);
    EXPECT_FLOAT_EQ(m.g, 0.5f);
    EXPECT_FLOAT_EQ(m.b, 0.6f);
    EXPECT_FLOAT_EQ(m.alpha, 1.0f);
    EXPECT_EQ(m.textureMode, 1);
    EXPECT_FALSE(m.IsTransparent());
}

TEST(Material, TransparencyRules) {
    struct Case {
        int transparency, src, dst;
        bool transparent;
    } cases[] = {
        {0, 4, 5, true},  {0, 1, 1, true},  {0, 4, 1, true},  {0, 1, 0, false},
        {1, 1, 0, true},  {1, 4, 0, false},  // no destination term wins over transparency
        {2, 5, 0, false}, {0, 3, 2, false}, {0, 7, 6, false}, {0, 3, 5, true},
    };
    for (const Case& c : cases) {
        Material m;
        // The level is set first because the answer depends on it: the pair 1/0 is opaque at level
        // 0 and transparent at level 1.
        m.SetTransparency(c.transparency);
        int32_t answer = m.SetBlend(c.src, c.dst);
        EXPECT_EQ(answer, c.transparent ? 1 : 0) << c.transparency << " " << c.src << "/" << c.dst;
        EXPECT_EQ(m.IsTransparent(), c.transparent);
    }
    Material m;
    // The destination is still the default BLEND_ZERO, so the source factor alone leaves it
    // opaque.
    EXPECT_EQ(m.SetSrcBlend(BLEND_SRC_ALPHA), 0);  // 4/0
    EXPECT_EQ(m.SetDstBlend(BLEND_INV_SRC_ALPHA), 1);
    m.SetShadeMode(1);
    EXPECT_TRUE(m.IsTransparent()) << "the shade mode never changes it";
    EXPECT_EQ(m.SetBlend(BLEND_ONE, BLEND_ZERO), 0);
    m.SetShadeMode(0);
    EXPECT_FALSE(m.IsTransparent());
}

}  // namespace
