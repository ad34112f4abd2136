/*
 * Creates the six window globals and destroys them in reverse order, installs Qt's Chinese
 * translation at most once, and opens a file named on the command line once FormMain exists.
 * OpenStartupFile checks for a null FormMain, so it does nothing when called before CreateForms or
 * after DestroyForms.
 */
#include "Application.h"

#include "Unit1.h"
#include "UnitAdjust.h"
#include "UnitResize.h"
#include "UnitRotate.h"
#include "UnitSharpen.h"
#include "UnitSmooth.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace {
template <class T>
void DestroyForm(T*& reference) {
    // Deleting and then clearing the global lets later null checks, such as the one in
    // OpenStartupFile, see the window as gone.
    delete reference;
    reference = nullptr;
}
}  // namespace

void CreateForms() {
    CreateForm(FormMain);
    CreateForm(FormSmooth);
    CreateForm(FormRotate);
    CreateForm(FormResize);
    CreateForm(FormAdjust);
    CreateForm(FormSharpen);
}

void DestroyForms() {
    DestroyForm(FormSharpen);
    DestroyForm(FormAdjust);
    DestroyForm(FormResize);
    DestroyForm(FormRotate);
    DestroyForm(FormSmooth);
    DestroyForm(FormMain);
}

bool InstallChineseTranslation() {
    // Kept only after a successful load, so a later call returns true at once, while a failed load
    // leaves it null and the next call tries again.
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* candidate = new QTranslator(QCoreApplication::instance());
    if (!candidate->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete candidate;
        return false;
    }
    QCoreApplication::installTranslator(candidate);
    translator = candidate;
    return true;
}

void OpenStartupFile(const QStringList& arguments) {
    // Argument 0 is the program itself, so only the second argument is opened; any further
    // arguments are ignored.
    if (arguments.size() < 2 || !FormMain) return;
    const QString fileName = arguments.at(1);
    Guarded([&] { FormMain->OpenFile(fileName); });
}
