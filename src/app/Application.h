// Start-up and shut-down of the program's windows.
#pragma once

#include <QStringList>

// Qt's own texts (file dialogs and their boxes, standard buttons) in
// Chinese, like the program's, whatever the system's locale. False when
// the translation is not installed; the texts then stay English.
bool InstallChineseTranslation();

// Creates the six windows, each once, in this order: FormMain, FormSmooth,
// FormRotate, FormResize, FormAdjust, FormSharpen. The main window is
// arranged before the first dialog exists, so the dialogs place themselves
// relative to it. All stay hidden.
void CreateForms();

// Destroys them, the dialogs first, and clears their global references.
void DestroyForms();

// `velumio PHOTO.jpg`: opens the file named after the program (arguments as
// QCoreApplication::arguments() gives them) as Open would; an error is
// reported in the error box and the sample portrait stays.
void OpenStartupFile(const QStringList& arguments);
