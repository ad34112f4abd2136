// The adjustment dialog "调整": brightness, contrast and saturation, each a
// slider (a thumb dragged along a track) paired with a number box, both
// standing for one value in -100..100. A reduced preview shows all three
// with the slider last moved applied last; OK applies them to the working
// image in the order saturation, brightness, contrast.
#pragma once

#include "Bitmap.h"
#include "FlatEdit.h"
#include "FlatPanel.h"
#include "FlatProgressBar.h"
#include "Forms.h"
#include "Image.h"
#include "ImgBtn.h"
#include "ProEffectImage.h"

#include <QLabel>
#include <QPushButton>

#include <string>

class TFormAdjust : public TForm {
public:
    TFormAdjust();
    ~TFormAdjust() override;

    TFlatPanel* Panel1;
    TProEffectImage* ImgMain;
    TImage* Image1;  // the three tracks
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    TImgBtn* ImgBtn1;  // brightness thumb
    TImgBtn* ImgBtn2;  // contrast thumb
    TImgBtn* ImgBtn3;  // saturation thumb
    TFlatEdit* Edit1;  // brightness
    TFlatEdit* Edit2;  // contrast
    TFlatEdit* Edit3;  // saturation
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    TFlatProgressBar* FlatProgressBar1;

    void BtnOKClick();
    void BtnCancelClick();
    void ImgBtn1MouseDown(TMouseMsg& Msg);
    void ImgBtn2MouseDown(TMouseMsg& Msg);
    void ImgBtn3MouseDown(TMouseMsg& Msg);
    void ImgBtn1MouseMove(Qt::MouseButtons Shift, int X, int Y);
    void ImgBtn2MouseMove(Qt::MouseButtons Shift, int X, int Y);
    void ImgBtn3MouseMove(Qt::MouseButtons Shift, int X, int Y);
    void ImgBtn1MouseUp(TMouseMsg& Msg);
    void ImgBtn2MouseUp(TMouseMsg& Msg);
    void ImgBtn3MouseUp(TMouseMsg& Msg);
    void ImgBtn3Click();
    void Edit1Change();
    void Edit2Change();
    void Edit3Change();
    void Edit1KeyPress(QChar& Key);
    void Edit2KeyPress(QChar& Key);
    void Edit3KeyPress(QChar& Key);

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy();

private:
    void ThumbMouseMove(TImgBtn& thumb, TFlatEdit& edit, int x);
    // The picture of ImgMain's, put through Effect_Contrast with twice the
    // contrast value, back into BmpAdjustBase.
    void ContrastOnBase(int contrast);
};

extern TFormAdjust* FormAdjust;

// The dialog's state between events (one dialog exists).
extern TBitmap BmpAdjustPreview;   // the working image reduced to the preview's size, at show
extern TBitmap BmpAdjustBase;      // the preview with the other two sliders' adjustments
extern TBitmap BmpAdjustWork;      // receives the brightness and saturation previews
extern std::string AdjustBaseKind; // "brightness", "contrast", "saturation" or empty: whom the base is for
extern bool AdjustDragging;        // the mouse button is down on a thumb
extern bool AdjustArmed;           // the change handlers work (not while the dialog is being shown)

// The slider geometry: a thumb's Left runs over 60..260, value = Left - 160.
constexpr int kThumbCentre = 160;
constexpr int kThumbMinLeft = 60;
constexpr int kThumbMaxLeft = 260;
