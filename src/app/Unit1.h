// The main window: the command column, the working image and its single
// undo snapshot.
#pragma once

#include "Bitmap.h"
#include "FlatPanel.h"
#include "Forms.h"
#include "Image.h"
#include "ImgBtn.h"
#include "PictureDialogs.h"

#include <QPushButton>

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

protected:
    void FormCreate() override;
    void FormClose() override;

private:
    QPushButton* CommandButton(const char* text, int top);
};

extern TFormMain* FormMain;

// The image last read from a file (at start-up, the sample portrait); the
// scratch copy that Save writes; the single undo snapshot.
extern TBitmap BmpOpen;
extern TBitmap BmpSave;
extern TBitmap BmpUndo;
