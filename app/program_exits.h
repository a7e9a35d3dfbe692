// The ways the program ends: through the menus (the credit line) and after a finished
// application (the thank-you and board pages); and the keyboard flush that pages use before
// their wait.
//
// Layer: the program (app/ with forms/, library veq_program), on the field input, the mouse and
// the screen. The menus and the forms end the program through these.
#pragma once

void FlushKeyboard();
[[noreturn]] void QuitProgram();
[[noreturn]] void FinishApplication();
