/*
 * Routes user-facing errors, messages and save questions through one current IErrorReporter, by
 * default a modal message box. Boxes come from NewMessageBox, parented to the main form and
 * widened to fit their caption. SetErrorReporter swaps the reporter and returns the previous one
 * so a caller can put it back; ReportError first passes the text through ErrorBoxText.
 */
#include "ErrorBox.h"

#include "Forms.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QString>

#include <memory>

namespace {

// Room the window manager's title bar takes beside the caption: the icon
// and the close button, with margins.
constexpr int kTitleBarExtras = 96;

class TModalErrorBox final : public IErrorReporter {
public:
    void ShowError(const std::string& text) override {
        // The box has a parent, so without this deletion each shown box would stay alive until its
        // parent goes.
        std::unique_ptr<QMessageBox> box(NewMessageBox(QMessageBox::Critical, QString::fromStdString(text)));
        box->setStandardButtons(QMessageBox::Ok);
        box->exec();
    }
    void ShowMessage(const std::string& text) override {
        std::unique_ptr<QMessageBox> box(NewMessageBox(QMessageBox::NoIcon, QString::fromStdString(text)));
        box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box->exec();
    }
    TSaveAnswer AskSave(const std::string& text) override {
        std::unique_ptr<QMessageBox> box(NewMessageBox(QMessageBox::Question, QString::fromStdString(text)));
        QPushButton* save = box->addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
        QPushButton* dontSave = box->addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box->setDefaultButton(save);
        box->setEscapeButton(cancel);
        box->exec();
        // Anything but Save or Don't Save, such as Escape or closing the box, counts as Cancel.
        if (box->clickedButton() == save) return TSaveAnswer::Save;
        if (box->clickedButton() == dontSave) return TSaveAnswer::DontSave;
        return TSaveAnswer::Cancel;
    }
};

TModalErrorBox modalBox;
IErrorReporter* current = &modalBox;

}  // namespace

QMessageBox* NewMessageBox(int icon, const QString& text) {
    auto* box = new QMessageBox(static_cast<QMessageBox::Icon>(icon), QStringLiteral("Velumio"), text,
                                QMessageBox::NoButton, MainForm());
    // Qt sizes a message box by its text alone; a short message would cut
    // the caption off in the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // A 60-pixel caption gives a 156-pixel spacer in a new row spanning every column, which
        // sets the box's minimum width.
        const int width = box->fontMetrics().horizontalAdvance(box->windowTitle()) + kTitleBarExtras;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // A full stop is added only after a byte above '.', such as a letter, a digit or any byte of a
    // multibyte UTF-8 character: "文件丢失" gains one, while "done!" or "ok." stay as they are.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

IErrorReporter* SetErrorReporter(IErrorReporter* reporter) {
    IErrorReporter* previous = current;
    // A null argument restores the modal box, so current is never null, which the three calls
    // below rely on.
    current = reporter ? reporter : &modalBox;
    return previous;
}

void ReportError(std::string_view message) { current->ShowError(ErrorBoxText(message)); }

void ShowMessage(std::string_view text) { current->ShowMessage(std::string(text)); }

TSaveAnswer AskSave(std::string_view text) { return current->AskSave(std::string(text)); }
