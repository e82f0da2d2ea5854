// The key bytes the program sees: control characters and the PC scan codes of keys without a
// character. One table for the key notation, the window backend and line input; nothing here reads keys.
#pragma once

#include <array>
#include <cstdint>

// Keys with a character.
constexpr uint8_t kKeyCtrlA = 1;
constexpr uint8_t kKeyCtrlD = 4;
constexpr uint8_t kKeyCtrlF = 6;
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyLineFeed = 10;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyCtrlS = 19;
constexpr uint8_t kKeyCtrlZ = 26;
constexpr uint8_t kKeyEsc = 27;

// Ctrl with a letter gives 1 for A up to 26 for Z.
constexpr uint8_t CtrlLetterKey(char upper_case_letter) {
  return static_cast<uint8_t>(upper_case_letter - 'A' + 1);
}

// A key without a character arrives as this byte, then its scan code.
constexpr uint8_t kKeyExtendedPrefix = 0;

// The bytes of one key, as every source of keys hands them over: one byte (a character), or two
// (kKeyExtendedPrefix and a scan code). `count` 0 means no key.
struct KeyBytes {
  uint8_t bytes[2] = {0, 0};
  int count = 0;
};

struct InputEvent {
  // Key: `key` holds its bytes. Break: Ctrl-Break. Quit: the user asks the program to end (window
  // closed, display lost). InputEnded: a script has no more keys. None: nothing (yet).
  enum class Kind { None, Key, Break, Quit, InputEnded };
  Kind kind = Kind::None;
  KeyBytes key;
};

constexpr KeyBytes CharacterKey(uint8_t character) { return {{character, 0}, 1}; }
constexpr KeyBytes ExtendedKey(uint8_t scan_code) { return {{kKeyExtendedPrefix, scan_code}, 2}; }

// Scan codes of keys without a character.
constexpr uint8_t kScanF1 = 59;  // F1..F10 are 59..68
constexpr uint8_t kScanF11 = 133;
constexpr uint8_t kScanF12 = 134;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanPgUp = 73;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanPgDn = 81;
constexpr uint8_t kScanIns = 82;
constexpr uint8_t kScanDel = 83;

// F1..F12 by number (1..12).
constexpr uint8_t FunctionKeyScanCode(int number) {
  return number <= 10 ? static_cast<uint8_t>(kScanF1 + number - 1)
                      : static_cast<uint8_t>(kScanF11 + number - 11);
}

// Alt with a letter gives the scan code of the letter's key, indexed from A. The codes follow the
// keys' places on the keyboard (Q 16 ... P 25, A 30 ... L 38, Z 44 ... M 50), not the alphabet.
constexpr std::array<uint8_t, 26> kAltLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};
