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
    void ShowMessage(const std::string& text) override {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velumio"), QString::fromStdString(text));
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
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

void ShowMessage(std::string_view text) { current->ShowMessage(std::string(text)); }
