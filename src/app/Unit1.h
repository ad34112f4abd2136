// The main window: the command column, the working image and its single
// undo snapshot.
#pragma once

#include "Bitmap.h"
#include "FlatPanel.h"
#include "Forms.h"
#include "Image.h"
#include "ImgBtn.h"
#include "PhotoFile.h"
#include "PictureDialogs.h"

#include <QPushButton>

class QTextBrowser;

struct TWindowPlace {
    int Left = 0;
    int Top = 0;
    bool operator==(const TWindowPlace&) const = default;
};

// Where the main window goes on a screen of the given width: Top 80 and
// Left 160 on screens wider than 800 pixels, else Top 2 and Left 4.
TWindowPlace MainWindowPlace(int screenWidth);

class TFormMain : public TForm {
public:
    TFormMain();

    TFlatPanel* FlatPanel1;
    TImgBtn* BtnUndo;
    QPushButton* BtnOpen;
    QPushButton* BtnSave;
    QPushButton* BtnSmooth;
    QPushButton* BtnSharpen;
    QPushButton* BtnAdjust;
    QPushButton* BtnRotate;
    QPushButton* ButResize;
    QPushButton* BtnHelp;
    TFlatPanel* FlatPanel2;
    // Holds the working image: ImgMain->Picture().Bitmap().
    TImage* ImgMain;
    TImage* ImgFuzhu;
    TOpenPictureDialog OpenPictureDialog1;
    TSavePictureDialog SavePictureDialog1;

    void BtnUndoClick();
    void BtnOpenClick();
    void BtnSaveClick();
    void BtnSmoothClick();
    void BtnSharpenClick();
    void BtnAdjustClick();
    void BtnRotateClick();
    void ButResizeClick();
    void BtnHelpClick();

    // Opens a picture as Open does after its dialog: the working image, the
    // snapshot and the kept metadata become the file's, and the image
    // control is refitted. Used by Open, the command line and a drop.
    void OpenFile(const QString& fileName);
    // True when the working image differs from what was last opened or
    // saved (at start-up: the sample portrait).
    bool Modified() const;

    // The help page in a window of the program's own, for a desktop that
    // has no viewer for it; nullptr until first needed.
    QTextBrowser* HelpBrowser = nullptr;

protected:
    void FormCreate() override;
    void FormClose() override;
    bool FormCloseQuery() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPushButton* CommandButton(const char* text, int top);
    // Save after its dialog; false when cancelled. Errors propagate.
    bool SaveWorkingImage();

    TBitmap stored_;  // the image as last opened or saved
};

extern TFormMain* FormMain;

// The image last read from a file (at start-up, the sample portrait); the
// scratch copy that Save writes; the single undo snapshot.
extern TBitmap BmpOpen;
extern TBitmap BmpSave;
extern TBitmap BmpUndo;
// The metadata of the file last opened (none at start-up): it goes into
// every JPEG saved until the next Open.
extern TPhotoMetadata MetaOpen;

// The folder of the program's data (help page, skin): share/velumio beside
// the installed program's bin folder, else the program's own folder.
QString DataFolder();
