// velumio-snapshot OUT.png: starts Velumio without a display (Qt's offscreen
// platform unless another is asked for), renders the main window as it
// looks after start-up into a PNG and exits.
#include "Application.h"
#include "Unit1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velumio-snapshot OUT.png\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velumio"));
    CreateForms();
    FormMain->show();
    QApplication::processEvents();
    const QImage image = FormMain->grab().toImage();
    const bool saved = image.save(QString::fromLocal8Bit(argv[1]), "PNG");
    DestroyForms();
    if (!saved) {
        std::fprintf(stderr, "velumio-snapshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
