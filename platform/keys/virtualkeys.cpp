#include "platform/keys/virtualkeys.h"

#include <QKeyEvent>
#include <array>
#include <utility>

namespace platform::keys {

namespace {

struct MapKey {
    const char* caption;
    int code;
};

constexpr std::array<MapKey, KeyMapSize> kMap = {{
    {"Q", 81}, {"W", 87}, {"E", 69}, {"R", 82}, {"T", 84}, {"Y", 89}, {"U", 85}, {"I", 73}, {"O", 79},
    {"P", 80}, {"[", 219}, {"]", 221}, {"A", 65}, {"S", 83}, {"D", 68}, {"F", 70}, {"G", 71}, {"H", 72},
    {"J", 74}, {"K", 75}, {"L", 76}, {";", 186}, {"'", 222}, {"Z", 90}, {"X", 88}, {"C", 67}, {"V", 86},
    {"B", 66}, {"N", 78}, {"M", 77}, {",", 188}, {".", 190}, {"/", 191}, {"Space", 32},
}};

// X11 key codes (evdev + 8) of the physical keys of a PC keyboard.
int fromX11(quint32 code) {
    static const std::pair<quint32, int> table[] = {
        {9, vk::Escape}, {22, vk::Back}, {23, vk::Tab}, {36, vk::Return}, {65, vk::Space},
        {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'}, {18, '9'}, {19, '0'},
        {20, vk::OemMinus}, {21, vk::OemPlus},
        {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'}, {29, 'Y'}, {30, 'U'}, {31, 'I'}, {32, 'O'}, {33, 'P'},
        {34, vk::Oem4}, {35, vk::Oem6},
        {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {42, 'G'}, {43, 'H'}, {44, 'J'}, {45, 'K'}, {46, 'L'},
        {47, vk::Oem1}, {48, vk::Oem7}, {49, vk::Oem3}, {51, vk::Oem5},
        {52, 'Z'}, {53, 'X'}, {54, 'C'}, {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'},
        {59, vk::OemComma}, {60, vk::OemPeriod}, {61, vk::Oem2},
        {67, vk::F1}, {68, vk::F1 + 1}, {69, vk::F1 + 2}, {70, vk::F1 + 3}, {71, vk::F1 + 4}, {72, vk::F1 + 5},
        {73, vk::F1 + 6}, {74, vk::F1 + 7}, {75, vk::F1 + 8}, {76, vk::F1 + 9}, {95, vk::F11}, {96, vk::F11 + 1},
        {63, vk::Multiply}, {82, vk::Subtract}, {86, vk::Add}, {106, vk::Divide}, {91, vk::Decimal},
        {90, vk::Numpad0}, {87, vk::Numpad0 + 1}, {88, vk::Numpad0 + 2}, {89, vk::Numpad0 + 3}, {83, vk::Numpad0 + 4},
        {84, vk::Numpad0 + 5}, {85, vk::Numpad0 + 6}, {79, vk::Numpad0 + 7}, {80, vk::Numpad0 + 8}, {81, vk::Numpad0 + 9},
        {104, vk::Return},
        {110, vk::Home}, {111, vk::Up}, {112, vk::PageUp}, {113, vk::Left}, {114, vk::Right}, {115, vk::End},
        {116, vk::Down}, {117, vk::PageDown}, {118, vk::Insert}, {119, vk::Delete},
        {50, vk::Shift}, {62, vk::Shift}, {37, vk::Control}, {105, vk::Control}, {64, vk::Menu}, {108, vk::Menu},
    };
    for (const auto& [x, v] : table)
        if (x == code) return v;
    return 0;
}

// The Cyrillic letters of the standard Russian layout, on the Latin key they share.
int fromCyrillic(char32_t c) {
    static const std::pair<char32_t, int> table[] = {
        {U'Й', 'Q'}, {U'Ц', 'W'}, {U'У', 'E'}, {U'К', 'R'}, {U'Е', 'T'}, {U'Н', 'Y'}, {U'Г', 'U'}, {U'Ш', 'I'},
        {U'Щ', 'O'}, {U'З', 'P'}, {U'Х', vk::Oem4}, {U'Ъ', vk::Oem6}, {U'Ф', 'A'}, {U'Ы', 'S'}, {U'В', 'D'},
        {U'А', 'F'}, {U'П', 'G'}, {U'Р', 'H'}, {U'О', 'J'}, {U'Л', 'K'}, {U'Д', 'L'}, {U'Ж', vk::Oem1},
        {U'Э', vk::Oem7}, {U'Я', 'Z'}, {U'Ч', 'X'}, {U'С', 'C'}, {U'М', 'V'}, {U'И', 'B'}, {U'Т', 'N'},
        {U'Ь', 'M'}, {U'Б', vk::OemComma}, {U'Ю', vk::OemPeriod}, {U'Ё', vk::Oem3},
    };
    for (const auto& [l, v] : table)
        if (l == c) return v;
    return 0;
}

int fromQtKey(int key, bool keypad) {
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return vk::Numpad0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return vk::Multiply;
        case Qt::Key_Plus: return vk::Add;
        case Qt::Key_Minus: return vk::Subtract;
        case Qt::Key_Slash: return vk::Divide;
        case Qt::Key_Period:
        case Qt::Key_Comma: return vk::Decimal;
        case Qt::Key_Enter: return vk::Return;
        default: break;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // the codes are the capitals
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vk::F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab: return vk::Tab;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_End: return vk::End;
    case Qt::Key_PageUp: return vk::PageUp;
    case Qt::Key_PageDown: return vk::PageDown;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt: return vk::Menu;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return vk::Oem1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return vk::OemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return vk::OemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return vk::OemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return vk::OemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return vk::Oem2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return vk::Oem3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return vk::Oem4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return vk::Oem5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return vk::Oem6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return vk::Oem7;
    case Qt::Key_Asterisk: return '8';
    default: break;
    }
    if (key >= 0x400 && key <= 0x4FF) return fromCyrillic(QChar(char16_t(key)).toUpper().unicode());
    return 0;
}

}  // namespace

int virtualKeyOf(int qtKey, quint32 nativeScanCode, bool keypad) {
    if (nativeScanCode != 0)
        if (int v = fromX11(nativeScanCode)) return v;
    return fromQtKey(qtKey, keypad);
}

int virtualKeyOf(const QKeyEvent& e) {
    return virtualKeyOf(e.key(), e.nativeScanCode(), e.modifiers().testFlag(Qt::KeypadModifier));
}

int IndexToKeycode(int index) { return index >= 0 && index < KeyMapSize ? kMap[index].code : 0; }

int KeycodeToIndex(int code) {
    for (int i = 0; i < KeyMapSize; ++i)
        if (kMap[i].code == code) return i;
    return 255;
}

QString KeyCaption(int index) {
    return index >= 0 && index < KeyMapSize ? QString::fromLatin1(kMap[index].caption) : QString();
}

}  // namespace platform::keys
