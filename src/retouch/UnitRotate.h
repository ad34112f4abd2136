// The rotation dialog "旋转": quarter and half turns of a preview, and OK to
// turn the full-resolution working image once by the net angle.
#pragma once

#include "Bitmap.h"
#include "FlatPanel.h"
#include "FlatProgressBar.h"
#include "Forms.h"
#include "Image.h"
#include "ImgBtn.h"

#include <QPushButton>

class TFormRotate : public TForm {
public:
    TFormRotate();
    ~TFormRotate() override;

    TFlatPanel* Panel1;
    TImage* ImgMain;
    TImgBtn* ImgBtn1;  // quarter turn counter-clockwise
    TImgBtn* ImgBtn2;  // quarter turn clockwise
    TImgBtn* ImgBtn3;  // half turn
    TFlatProgressBar* FlatProgressBar1;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

    void ImgBtn1Click();
    void ImgBtn2Click();
    void ImgBtn3Click();
    void BtnOKClick();
    void BtnCancelClick();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void FormDestroy();
    // Adds angle, turns the preview, refits it when its sides swapped.
    void TurnPreview(int angle);
};

extern TFormRotate* FormRotate;

// The preview, turned by the buttons; kept from creation to destruction.
extern TBitmap BmpRotate;
// The clockwise degrees the buttons added since the dialog was last shown:
// a multiple of 90, never reduced before OK.
extern int RotateAngle;
