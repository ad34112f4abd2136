#include "UnitRotate.h"

#include "PanelFitting.h"
#include "RotateFast.h"
#include "TurnButtonPictures.h"
#include "Unit1.h"

#include <limits>

TFormRotate* FormRotate = nullptr;
TBitmap BmpRotate;
int RotateAngle = 0;

namespace {

TTurn TurnFor(int angle) {
    return angle == 90 ? TTurn::Clockwise : angle == 270 ? TTurn::CounterClockwise : TTurn::HalfTurn;
}

}  // namespace

TFormRotate::TFormRotate() {
    setObjectName(QStringLiteral("FormRotate"));
    setWindowTitle(QStringLiteral("旋转"));
    SetFixedBorder(true);
    SetClientSize(493, 404);

    Panel1 = CreatePreviewPanel(*this, ImgMain);
    ImgMain->SetBounds(24, 40, 105, 105);

    // The pictures' background is keyed out (Transparent); drawing them on
    // the window's own colour, the skin's once polished, keeps the
    // anti-aliased edges of the arrows from showing a fringe of another hue.
    ensurePolished();
    const QColor background = palette().color(QPalette::Window);
    TImgBtn** buttons[] = {&ImgBtn1, &ImgBtn2, &ImgBtn3};
    const TTurnArrow arrows[] = {TTurnArrow::CounterClockwise, TTurnArrow::Clockwise, TTurnArrow::HalfTurn};
    void (TFormRotate::*clicks[])() = {&TFormRotate::ImgBtn1Click, &TFormRotate::ImgBtn2Click,
                                       &TFormRotate::ImgBtn3Click};
    for (int i = 0; i < 3; ++i) {
        TImgBtn* button = *buttons[i] = new TImgBtn(this);
        button->SetBounds(8 + 40 * i, 368, 30, 30);
        button->SetStretch(true);
        button->SetTransparent(true);
        button->Supported = true;
        const TTurnButtonPictures pictures = MakeTurnButtonPictures(arrows[i], background);
        button->SetPic(pictures.Pic);
        button->SetPicUp(pictures.PicUp);
        button->SetPicDown(pictures.PicDown);
        button->OnClick = Handler(this, clicks[i]);
    }

    FlatProgressBar1 = new TFlatProgressBar(this);
    FlatProgressBar1->SetBounds(144, 376, 147, 16);
    FlatProgressBar1->SetMin(0);
    FlatProgressBar1->SetMax(100);
    FlatProgressBar1->SetColor(QColor(0, 255, 0));
    FlatProgressBar1->SetElementColor(ColorFromBgr(24576));
    FlatProgressBar1->hide();

    BtnOK = new QPushButton(QStringLiteral("确定"), this);
    BtnOK->setGeometry(304, 372, 75, 25);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setGeometry(400, 372, 75, 25);
    OnClick(BtnOK, this, &TFormRotate::BtnOKClick);
    OnClick(BtnCancel, this, &TFormRotate::BtnCancelClick);
    setTabOrder(BtnOK, BtnCancel);
}

TFormRotate::~TFormRotate() { FormDestroy(); }

void TFormRotate::FormCreate() {
    PlaceDialog(*this);
    BmpRotate = TBitmap();
}

void TFormRotate::FormDestroy() { BmpRotate = TBitmap(); }

void TFormRotate::FormShow() {
    RotateAngle = 0;
    LayoutDialogPanel(*this, *Panel1, 86);
    const TBitmap& working = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    FitImageToPanel(*Panel1, *ImgMain, working.Width(), working.Height());
    MakePreviewBitmap(BmpRotate, *ImgMain);
    ImgMain->SetBitmap(BmpRotate);
}

void TFormRotate::TurnPreview(int angle) {
    // Only the net turn matters: an angle about to overflow sheds whole
    // turns instead (after some eight million clicks).
    if (RotateAngle > std::numeric_limits<int>::max() - angle) RotateAngle %= 360;
    RotateAngle += angle;
    // Turned from the preview's own pixels each time, never rebuilt from
    // the working image, so no number of turns loses detail.
    BmpRotate = Turned(BmpRotate, TurnFor(angle));
    if (angle != 180) FitImageToPanel(*Panel1, *ImgMain, BmpRotate.Width(), BmpRotate.Height());
    ImgMain->SetBitmap(BmpRotate);
}

void TFormRotate::ImgBtn1Click() { TurnPreview(270); }
void TFormRotate::ImgBtn2Click() { TurnPreview(90); }
void TFormRotate::ImgBtn3Click() { TurnPreview(180); }

void TFormRotate::BtnOKClick() {
    TFlatProgressBar& bar = *FlatProgressBar1;
    const TProgressShown shown(bar, QColor(0, 255, 0));

    // The turn is made before the snapshot is taken, so a picture too large
    // to turn leaves the working image and the snapshot as they were.
    const TBitmap& working = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    TBitmap result;
    bar.SetPosition(20);
    RotateAngle %= 360;  // never negative: every click adds
    if (RotateAngle == 0) {
        result = working;  // a whole number of turns: an identical copy takes its place
    } else {
        result = Turned(working, TurnFor(RotateAngle));
        bar.SetPosition(RotateAngle == 180 ? 50 : 40);
    }
    BmpUndo = working;
    if (RotateAngle == 90 || RotateAngle == 270)
        FitImageToPanel(*FormMain->FlatPanel2, *FormMain->ImgMain, result.Width(), result.Height());
    FormMain->ImgMain->SetBitmap(std::move(result));
    RotateAngle = 0;
    Hide();
}

void TFormRotate::BtnCancelClick() { Hide(); }
