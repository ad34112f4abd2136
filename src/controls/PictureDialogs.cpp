/*
 * Sends each picture dialog through a replaceable runner: Execute forwards to the current one, by
 * default a Qt file dialog set up from the dialog's kind, filter, FilterIndex and file name.
 * SetPictureDialogRunner swaps the runner. QtNameFilters builds Qt's filter list, whose positions
 * the runner maps to and from the 1-based FilterIndex.
 */
#include "PictureDialogs.h"

#include <QFileDialog>

namespace {

class TQtFileDialogRunner final : public IPictureDialogRunner {
public:
    bool Run(TPictureDialog& d, QWidget* owner) override {
        const bool save = d.Kind() == TPictureDialogKind::Save;
        QFileDialog dialog(owner);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        const QStringList filters = QtNameFilters(d.Filter);
        dialog.setNameFilters(filters);
        // An out-of-range FilterIndex selects nothing and leaves Qt's default filter.
        if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[d.FilterIndex - 1]);
        if (!d.FileName.isEmpty()) dialog.selectFile(d.FileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        d.FileName = dialog.selectedFiles().constFirst();
        const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
        // If the chosen filter is not found in the list, FilterIndex keeps its old value.
        if (chosen >= 0) d.FilterIndex = static_cast<int>(chosen) + 1;
        return true;
    }
};

TQtFileDialogRunner qtRunner;
IPictureDialogRunner* current = &qtRunner;

}  // namespace

bool TPictureDialog::Execute(QWidget* owner) { return current->Run(*this, owner); }

IPictureDialogRunner* SetPictureDialogRunner(IPictureDialogRunner* runner) {
    IPictureDialogRunner* previous = current;
    // Falling back to qtRunner on nullptr keeps current from ever being null.
    current = runner ? runner : &qtRunner;
    return previous;
}

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Parts pair up two by two, so a trailing description without masks is dropped; "Bitmap
    // (*.bmp)|*.bmp;*.dib" gives "Bitmap (*.bmp *.dib)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The description may carry its masks in brackets already; Qt wants
        // them last, space-separated.
        const QString description = parts[i].section(QLatin1Char('('), 0, 0).trimmed();
        const QString masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        result << description + QStringLiteral(" (") + masks + QLatin1Char(')');
    }
    return result;
}
