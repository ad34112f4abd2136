// The toolkit's open and save dialogs for pictures. Each keeps its file name
// and its file type (FilterIndex, 1-based) from one use to the next; Filter
// holds "description|mask|description|mask...". Execute hands the dialog to
// the current runner: Qt's file dialog, or a test's stand-in that picks a
// file without a modal window.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

enum class TPictureDialogKind { Open, Save };

class TPictureDialog {
public:
    explicit TPictureDialog(TPictureDialogKind kind) : kind_(kind) {}
    TPictureDialogKind Kind() const { return kind_; }

    QString Filter;
    int FilterIndex = 1;
    QString FileName;

    // True when the user chose a file: FileName and FilterIndex then hold
    // the choice. False when cancelled; nothing changes.
    bool Execute(QWidget* owner = nullptr);

private:
    TPictureDialogKind kind_;
};

class TOpenPictureDialog : public TPictureDialog {
public:
    TOpenPictureDialog() : TPictureDialog(TPictureDialogKind::Open) {}
};

// Never asks before replacing an existing file, adds no extension itself.
class TSavePictureDialog : public TPictureDialog {
public:
    TSavePictureDialog() : TPictureDialog(TPictureDialogKind::Save) {}
};

class IPictureDialogRunner {
public:
    virtual ~IPictureDialogRunner() = default;
    virtual bool Run(TPictureDialog& dialog, QWidget* owner) = 0;
};

// Installs a runner (nullptr restores Qt's file dialog); returns the old one.
IPictureDialogRunner* SetPictureDialogRunner(IPictureDialogRunner* runner);

// Qt's name filters for a dialog filter: one per description, its masks in
// Qt's space-separated form ("位图 (*.bmp)").
QStringList QtNameFilters(const QString& filter);
