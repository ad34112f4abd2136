// The window skin: a Qt style sheet read from a file and applied to the
// whole program. Whatever goes wrong (no file, unreadable, not text), the
// windows simply stay unskinned; the caller does not look at the result.
#pragma once

#include <QString>

bool SkinStart(const QString& path);

// The program's folder, with its trailing separator.
QString ProgramFolder();
