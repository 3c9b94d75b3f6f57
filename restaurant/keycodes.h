#pragma once
// The touch front end reads keys by their Windows key codes (the one key
// table of platform/keys).
#include "platform/keys/virtualkeys.h"

namespace restaurant::keycode {

namespace vk = platform::keys::vk;
constexpr int Enter = vk::Return;
constexpr int Escape = vk::Escape;
constexpr int Left = vk::Left;
constexpr int Right = vk::Right;
constexpr int Digit0 = 0x30;  // to 0x39
constexpr int Pad0 = vk::Numpad0;  // to 0x69
constexpr int PadDecimal = vk::Decimal;

}  // namespace restaurant::keycode
