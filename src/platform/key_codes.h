// The program's key codes: a character key gives its code page 437 code (1-255),
// any other key 256 + the PC keyboard's scan code. The terminal decoder produces
// them and every screen reads them; screen/keyboard.h re-exports them. Shift forms
// of the cursor keys keep the plain code (the Shift flag tells them apart).
#pragma once
#include <cstdint>

namespace tram::platform {

namespace key_codes {
enum KeyCode : int {
    None = 0,
    CtrlA = 1,
    CtrlB = 2,
    CtrlC = 3,
    CtrlD = 4,
    CtrlE = 5,
    CtrlF = 6,
    CtrlG = 7,
    Backspace = 8,
    Tab = 9,
    CtrlReturn = 10,  // also Ctrl-J
    CtrlK = 11,
    CtrlL = 12,
    Return = 13,
    CtrlN = 14,
    CtrlO = 15,
    CtrlP = 16,
    CtrlQ = 17,
    CtrlR = 18,
    CtrlS = 19,
    CtrlT = 20,
    CtrlU = 21,
    CtrlV = 22,
    CtrlW = 23,
    CtrlX = 24,
    CtrlY = 25,
    CtrlZ = 26,
    Escape = 27,
    Space = 32,

    // 256 + scan code from here on.
    AltEscape = 257,
    AltBackspace = 270,
    ShiftTab = 271,
    AltQ = 272,
    AltW = 273,
    AltE = 274,
    AltR = 275,
    AltT = 276,
    AltY = 277,
    AltU = 278,
    AltI = 279,
    AltO = 280,
    AltP = 281,
    AltLeftBracket = 282,
    AltRightBracket = 283,
    AltReturn = 284,
    AltA = 286,
    AltS = 287,
    AltD = 288,
    AltF = 289,
    AltG = 290,
    AltH = 291,
    AltJ = 292,
    AltK = 293,
    AltL = 294,
    AltSemicolon = 295,
    AltQuote = 296,
    AltBackquote = 297,
    AltBackslash = 299,
    AltZ = 300,
    AltX = 301,
    AltC = 302,
    AltV = 303,
    AltB = 304,
    AltN = 305,
    AltM = 306,
    AltComma = 307,
    AltPeriod = 308,
    AltSlash = 309,
    F1 = 315,
    F2 = 316,
    F3 = 317,
    F4 = 318,
    F5 = 319,
    F6 = 320,
    F7 = 321,
    F8 = 322,
    F9 = 323,
    F10 = 324,
    Home = 327,
    Up = 328,
    PgUp = 329,
    Left = 331,
    Right = 333,
    End = 335,
    Down = 336,
    PgDn = 337,
    Ins = 338,
    Del = 339,
    ShiftF1 = 340,  // ... ShiftF10 = 349
    ShiftF10 = 349,
    CtrlF1 = 350,  // ... CtrlF10 = 359
    CtrlF10 = 359,
    AltF1 = 360,  // ... AltF10 = 369
    AltF10 = 369,
    CtrlLeft = 371,
    CtrlRight = 372,
    CtrlEnd = 373,
    CtrlPgDn = 374,
    CtrlHome = 375,
    Alt1 = 376,  // ... Alt9 = 384
    Alt9 = 384,
    Alt0 = 385,
    AltMinus = 386,
    AltEquals = 387,
    CtrlPgUp = 388,
    F11 = 389,
    F12 = 390,
    ShiftF11 = 391,
    ShiftF12 = 392,
    CtrlF11 = 393,
    CtrlF12 = 394,
    AltF11 = 395,
    AltF12 = 396,
    CtrlUp = 397,
    CtrlDown = 401,
    CtrlIns = 402,
    CtrlDel = 403,
    AltHome = 407,
    AltUp = 408,
    AltPgUp = 409,
    AltLeft = 411,
    AltRight = 413,
    AltEnd = 415,
    AltDown = 416,
    AltPgDn = 417,
    AltIns = 418,
    AltDel = 419,

    // Not a key: text was pasted (the keyboard holds it). Only a text field takes it; anywhere
    // else it is discarded with a beep, so pasted bytes never act as keys.
    Paste = 510,
    // Not a key: a quit signal arrived. Every modal loop ends on it and passes it
    // up, so the program leaves through its normal exit path. Once it has been
    // returned, every later read returns it again.
    Quit = 511,
};
}  // namespace key_codes
using key_codes::KeyCode;

// Modifiers held with a key or mouse report, as the terminal encodes them
// (its modifier parameter is 1 + these bits).
inline constexpr std::uint8_t kModShift = 0x01;
inline constexpr std::uint8_t kModAlt = 0x02;
inline constexpr std::uint8_t kModCtrl = 0x04;

}  // namespace tram::platform
