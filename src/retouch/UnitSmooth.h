// The skin-smoothing dialog "光滑": a preview of the smoothed working image
// and OK to smooth the full-resolution image.
#pragma once

#include "FlatPanel.h"
#include "FlatProgressBar.h"
#include "Forms.h"
#include "Image.h"

#include <QPushButton>

class TFormSmooth : public TForm {
public:
    TFormSmooth();

    TFlatPanel* Panel1;
    TImage* ImgMain;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    TFlatProgressBar* FlatProgressBar1;

    void BtnOKClick();
    void BtnCancelClick();

protected:
    void FormCreate() override;
    void FormShow() override;
};

extern TFormSmooth* FormSmooth;
