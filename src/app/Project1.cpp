// Velumio: start-up creates the windows, shows the main window and runs the
// message loop until the main window closes. A file named on the command
// line is opened once the main window is up.
#include "Application.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velumio"));
    app.setDesktopFileName(QStringLiteral("velumio"));
    InstallChineseTranslation();
    CreateForms();
    FormMain->show();
    OpenStartupFile(QCoreApplication::arguments());
    const int result = app.exec();
    DestroyForms();
    return result;
}
