#pragma once
// The touch front end reads keys by their Windows key codes.
namespace restaurant::keycode {

constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int Left = 37;
constexpr int Right = 39;
constexpr int Digit0 = 48;      // to 57
constexpr int Pad0 = 96;        // numeric pad, to 105
constexpr int PadDecimal = 110;

// The code of a Qt key (keypad: it came from the numeric pad); 0 for a key
// the front end does not read.
int fromQtKey(int qtKey, bool keypad);

}  // namespace restaurant::keycode
