// Velumio: start-up creates the windows, shows the main window and runs the
// message loop until the main window closes.
#include "Application.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velumio"));
    CreateForms();
    FormMain->show();
    const int result = app.exec();
    DestroyForms();
    return result;
}
