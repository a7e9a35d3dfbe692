// The console services the system takes from the PC: line output, keyboard, waits, speaker,
// date, cursor and the end of the program.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/short_string.h"

namespace pc {

// Preparation, run once before the system's own start-up: 80 x 25 colour text, break check on,
// console colours taken from the screen.
void PrepareConsole();

void SetBreakCheck(bool on);
bool BreakCheck();

// Colours of later line output and clearing.
void SetTextColours(uint8_t foreground, uint8_t background);
uint8_t TextAttr();

// Writes the text at the console cursor in the console colours, then CR LF; the screen
// scrolls up when the cursor passes the last row.
void WriteLine(std::string_view text);
template <int N>
void WriteLine(const ShortString<N>& text) {
  WriteLine(text.view());
}
// Every cell blank in the console colours; cursor to column 1, row 1.
void ClearScreen();

// True while a character waits, also the second byte of an extended key not yet read.
bool KeyPressed();
// Waits for a key. An extended key gives 0, then its scan code at the next read.
uint8_t ReadKey();

// Waits about that many milliseconds; keys typed meanwhile stay buffered.
void Delay(uint16_t ms);
// Waits as a loop of Delay(step_ms) calls would that looks for a key after each one: up to
// `steps` steps, ending at the end of the first step in which a key is pending (the first step,
// for a key pending before the wait). Returns the number of steps waited; keys stay buffered.
// The host sleeps through the steps, woken only by input: the clock at the end, the step in
// which a key counts and the input that reaches the machine meanwhile are those of the loop.
uint16_t DelayUntilKey(uint16_t steps, uint16_t step_ms);

// The speaker sounds this tone until changed or silenced.
void Sound(uint16_t hz);
void NoSound();

// The console cursor (the BIOS cursor of page 0), columns and rows from 1. A position outside
// the window (80 x 25) is ignored.
void GotoXY(uint8_t column, uint8_t row);
uint8_t WhereX();
uint8_t WhereY();
// Bottom row of the console window, from 0 (24).
uint8_t WindowBottom();

// Ends the program: unwinds to the host that runs it, with this exit code.
[[noreturn]] void EndProgram(int exit_code);

}  // namespace pc
