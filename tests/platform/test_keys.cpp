// The key table: by physical key, whatever the layout.
#include "platform/keys/virtualkeys.h"

#include <gtest/gtest.h>

namespace k = platform::keys;

namespace {

TEST(VirtualKeys, PhysicalKeysGiveTheirCodesInAnyLayout) {
    struct Case {
        int qtKey;
        quint32 x11;
        bool keypad;
        int want;
    } cases[] = {
        {Qt::Key_Q, 0, false, 81},                  // Latin, no scan code (offscreen)
        {0x0419 /* Й */, 0, false, 81},             // the same key in the Russian layout
        {0x0439 /* й */, 0, false, 81},
        {0x0425 /* Х */, 0, false, 219},
        {0x0416 /* Ж */, 0, false, 186},
        {0x044D /* э */, 0, false, 222},
        {0x0411 /* Б */, 0, false, 188},
        {Qt::Key_Semicolon, 0, false, 186},
        {Qt::Key_Space, 0, false, 32},
        {Qt::Key_Slash, 0, false, 191},
        {Qt::Key_Slash, 0, true, 0x6F},              // the keypad's own
        {Qt::Key_Asterisk, 0, true, 0x6A},
        {Qt::Key_Plus, 0, true, 0x6B},
        {Qt::Key_Minus, 0, true, 0x6D},
        {Qt::Key_F11, 0, false, 0x7A},
        {0x0419, 24, false, 81},                     // X11 key code 24 is the Q key
        {Qt::Key_A, 24, false, 81},                  // the physical key decides
        {0x042E /* Ю */, 60, false, 190},
        {0x2603, 0, false, 0},                       // unknown
    };
    for (const Case& c : cases) EXPECT_EQ(k::virtualKeyOf(c.qtKey, c.x11, c.keypad), c.want) << std::hex << c.qtKey;
}

TEST(VirtualKeys, TheKeyMapTableBothWays) {
    EXPECT_EQ(k::IndexToKeycode(0), 81);
    EXPECT_EQ(k::IndexToKeycode(22), 222);
    EXPECT_EQ(k::IndexToKeycode(33), 32);
    EXPECT_EQ(k::IndexToKeycode(34), 0);
    EXPECT_EQ(k::IndexToKeycode(-1), 0);
    EXPECT_EQ(k::KeycodeToIndex(32), 33);
    EXPECT_EQ(k::KeycodeToIndex(191), 32);
    EXPECT_EQ(k::KeycodeToIndex(13), 255);
    for (int i = 0; i < k::KeyMapSize; ++i) EXPECT_EQ(k::KeycodeToIndex(k::IndexToKeycode(i)), i);
    EXPECT_EQ(k::KeyCaption(33), "Space");
    EXPECT_EQ(k::KeyCaption(21), ";");
    EXPECT_EQ(k::KeyCaption(34), "");
}

}  // namespace
