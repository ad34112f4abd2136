#include "ErrorBox.h"

#include <QMessageBox>
#include <QString>

namespace {

class TModalErrorBox final : public IErrorReporter {
public:
    void ShowError(const std::string& text) override {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Velumio"), QString::fromStdString(text),
                        QMessageBox::Ok);
        box.exec();
    }
};

TModalErrorBox modalBox;
IErrorReporter* current = &modalBox;

}  // namespace

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

IErrorReporter* SetErrorReporter(IErrorReporter* reporter) {
    IErrorReporter* previous = current;
    current = reporter ? reporter : &modalBox;
    return previous;
}

void ReportError(std::string_view message) { current->ShowError(ErrorBoxText(message)); }
