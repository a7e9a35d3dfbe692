// The ways the program ends: through the menus (the credit line) and after a finished
// application (the thank-you and board pages).
//
// Layer: the program (app/, library veq_program), on the forms, the field input, the mouse and
// the screen. The menus end the program through these.
#pragma once

[[noreturn]] void QuitProgram();
[[noreturn]] void FinishApplication();
