// The start of a run: the preparation order, the start-up lines and the title wait, then the
// main menu, whose choices end the program through the exits (app/program_exits.h).
//
// Layer: the program (app/, library veq_program), on the field input, the mouse and
// the screen; the programs (programs/) run it on a host.
#pragma once

// The preparation order and the main sequence: the program's entry.
[[noreturn]] void VeqMain();

void StartUp();
