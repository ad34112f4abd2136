// The sharpening dialog "锐化": shows the working image sharpened at full
// resolution, one more pass per "再次锐化", and OK puts exactly the shown
// image in place of the working image.
#pragma once

#include "Bitmap.h"
#include "FlatPanel.h"
#include "Forms.h"
#include "Image.h"

#include <QPushButton>

class TFormSharpen : public TForm {
public:
    TFormSharpen();
    ~TFormSharpen() override;

    TFlatPanel* Panel1;
    TImage* ImgMain;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QPushButton* BtnSharpenMore;

    void BtnSharpenMoreClick();
    void BtnOKClick();
    void BtnCancelClick();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void FormDestroy();
};

extern TFormSharpen* FormSharpen;

// The working image as it was at the last show, sharpened once plus once per
// "再次锐化": what OK applies. Kept at full size while the program runs.
extern TBitmap BmpSharpen;
