#pragma once
// The one table from Qt keys to the Windows virtual-key codes stored in the
// key map. Keys are matched by their physical place on the keyboard, so a
// binding works whatever layout is active (Cyrillic included).
#include <QString>

class QKeyEvent;

namespace platform::keys {

// Windows virtual-key codes the program names.
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12, Escape = 0x1B,
              Space = 0x20, PageUp = 0x21, PageDown = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26,
              Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E, F1 = 0x70, F2 = 0x71, F9 = 0x78,
              F11 = 0x7A, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F,
              Numpad0 = 0x60, Oem1 = 0xBA /* ; */, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD,
              OemPeriod = 0xBE, Oem2 = 0xBF /* / */, Oem3 = 0xC0 /* ` */, Oem4 = 0xDB /* [ */,
              Oem5 = 0xDC /* \ */, Oem6 = 0xDD /* ] */, Oem7 = 0xDE /* ' */;
}

// The virtual-key code of a key event: by the X11 key code of the physical
// key where the platform gives one, else by the Qt key (Latin or Cyrillic
// letters mapped to their place on the standard keyboard); 0 when unknown.
int virtualKeyOf(const QKeyEvent& event);
int virtualKeyOf(int qtKey, quint32 nativeScanCode, bool keypad);

// The 34 keys of the key map: index 0..33 to code (0 for any other index)
// and back (255 for any other code), and the caption of each.
int IndexToKeycode(int index);
int KeycodeToIndex(int code);
QString KeyCaption(int index);  // "Q" … "Space"; empty for any other index
constexpr int KeyMapSize = 34;

}  // namespace platform::keys
