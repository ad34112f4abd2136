// Start-up and shut-down of the program's windows.
#pragma once

// Creates the six windows, each once, in this order: FormMain, FormSmooth,
// FormRotate, FormResize, FormAdjust, FormSharpen. The main window is
// arranged before the first dialog exists, so the dialogs place themselves
// relative to it. All stay hidden.
void CreateForms();

// Destroys them, the dialogs first, and clears their global references.
void DestroyForms();
