// velumio-snapshot OUT.png: starts Velumio without a display (Qt's offscreen
// platform unless another is asked for), renders the main window as it
// looks after start-up into a PNG and exits.
//
// velumio-snapshot --forms FOLDER: renders every window the program creates,
// each as it looks when shown, into FOLDER/<objectName>.png (FormMain.png,
// FormSmooth.png, ...). The build makes the help page's pictures this way,
// so they always show the real windows.
#include "Application.h"
#include "Forms.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool SaveGrab(QWidget& window, const QString& path) {
    QApplication::processEvents();
    return window.grab().toImage().save(path, "PNG");
}

// Every form of the program, in the order start-up created them.
std::vector<TForm*> ProgramForms() {
    std::vector<TForm*> forms;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TForm*>(window)) forms.push_back(form);
    std::sort(forms.begin(), forms.end(),
              [](const TForm* a, const TForm* b) { return a->CreationOrder() < b->CreationOrder(); });
    return forms;
}

int RenderForms(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "velumio-snapshot: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    FormMain->show();
    for (TForm* form : ProgramForms()) {
        if (form != FormMain) form->Show();
        const QString path = QDir(folder).filePath(form->objectName() + QStringLiteral(".png"));
        if (form->objectName().isEmpty() || !SaveGrab(*form, path)) {
            std::fprintf(stderr, "velumio-snapshot: cannot write %s\n", qPrintable(path));
            return 1;
        }
        if (form != FormMain) form->Hide();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool forms = argc == 3 && std::string_view(argv[1]) == "--forms";
    if (argc != 2 && !forms) {
        std::fprintf(stderr, "usage: velumio-snapshot OUT.png\n       velumio-snapshot --forms FOLDER\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velumio"));
    InstallChineseTranslation();
    CreateForms();
    int result = 0;
    if (forms) {
        result = RenderForms(QString::fromLocal8Bit(argv[2]));
    } else {
        FormMain->show();
        if (!SaveGrab(*FormMain, QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "velumio-snapshot: cannot write %s\n", argv[1]);
            result = 1;
        }
    }
    DestroyForms();
    return result;
}
