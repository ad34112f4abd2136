#include "UnitSharpen.h"

#include "PanelFitting.h"
#include "SharpenFast.h"
#include "Unit1.h"

#include <utility>

TFormSharpen* FormSharpen = nullptr;
TBitmap BmpSharpen;

namespace {
// Whether BmpSharpen holds the last show's picture. A show that failed half
// way (no memory for the full-size copy) leaves it false, so that OK cannot
// put an earlier show's picture, or nothing at all, in place.
bool SharpenReady = false;

// The buffer of the pass before last, free again once the control shows the
// last one: each "再次锐化" writes into it instead of into fresh memory that
// the kernel would first have to hand out and clear. Held only while the
// dialog is open.
TBitmap SharpenSpare;
}  // namespace

TFormSharpen::TFormSharpen() {
    setObjectName(QStringLiteral("FormSharpen"));
    setWindowTitle(QStringLiteral("锐化"));
    SetWidth(497);
    SetHeight(461);

    Panel1 = CreatePreviewPanel(*this, ImgMain);

    BtnOK = new QPushButton(QStringLiteral("确定"), this);
    BtnOK->setGeometry(264, 372, 75, 25);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setGeometry(368, 372, 75, 25);
    BtnSharpenMore = new QPushButton(QStringLiteral("再次锐化"), this);
    BtnSharpenMore->setGeometry(24, 372, 95, 25);
    OnClick(BtnOK, this, &TFormSharpen::BtnOKClick);
    OnClick(BtnCancel, this, &TFormSharpen::BtnCancelClick);
    OnClick(BtnSharpenMore, this, &TFormSharpen::BtnSharpenMoreClick);
    setTabOrder(Panel1, BtnOK);
    setTabOrder(BtnOK, BtnCancel);
    setTabOrder(BtnCancel, BtnSharpenMore);
}

TFormSharpen::~TFormSharpen() { FormDestroy(); }

// Qt paints every widget through a back buffer, so the panel needs no
// double-buffering of its own.
void TFormSharpen::FormCreate() {
    PlaceDialog(*this);
    BmpSharpen = TBitmap();
    SharpenReady = false;
}

void TFormSharpen::FormDestroy() {
    BmpSharpen = TBitmap();
    SharpenSpare = TBitmap();
    SharpenReady = false;
}

// The panel keeps its designed bounds however the window was sized; the
// preview is the full-size result, drawn reduced by the control.
void TFormSharpen::FormShow() {
    const TBitmap& working = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    FitImageToPanel(*Panel1, *ImgMain, working.Width(), working.Height());
    // The last show's pictures go first: fewer full-size copies alive at
    // once, and nothing stale left behind if the new one cannot be made.
    SharpenReady = false;
    SharpenSpare = TBitmap();
    BmpSharpen = TBitmap();
    ImgMain->SetBitmap(TBitmap());
    BmpSharpen = Sharpen3x3Fast(working);
    ImgMain->SetBitmap(BmpSharpen);
    SharpenReady = true;
}

void TFormSharpen::BtnSharpenMoreClick() {
    if (!SharpenReady) return;
    if (SharpenSpare.Width() != BmpSharpen.Width() || SharpenSpare.Height() != BmpSharpen.Height())
        SharpenSpare = TBitmap::Uninitialized(BmpSharpen.Width(), BmpSharpen.Height());
    Sharpen3x3Into(BmpSharpen, SharpenSpare);
    std::swap(BmpSharpen, SharpenSpare);
    ImgMain->SetBitmap(BmpSharpen);
}

// Nothing is computed here: the image shown is the image applied, even if
// the working image changed since the show.
void TFormSharpen::BtnOKClick() {
    if (SharpenReady) {
        BmpUndo = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
        FormMain->ImgMain->SetBitmap(BmpSharpen);
    }
    SharpenSpare = TBitmap();
    Hide();
}

void TFormSharpen::BtnCancelClick() {
    SharpenSpare = TBitmap();
    Hide();
}

void TFormSharpen::FormClose() { SharpenSpare = TBitmap(); }
