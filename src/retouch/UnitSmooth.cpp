/*
 * Runs the skin-smoothing dialog. On show it sizes the panel, fits the image control to the
 * working image, makes a preview bitmap from the fitted control and smooths that for display. OK
 * smooths the full-resolution working image again from scratch while a progress bar follows it,
 * keeps the previous working image in BmpUndo and installs the result, so the preview itself is
 * never applied. Cancel only hides the dialog.
 */
#include "UnitSmooth.h"

#include "PanelFitting.h"
#include "SkinSmoothFast.h"
#include "Unit1.h"

TFormSmooth* FormSmooth = nullptr;

TFormSmooth::TFormSmooth() {
    setObjectName(QStringLiteral("FormSmooth"));
    setWindowTitle(QStringLiteral("光滑"));
    SetFixedBorder(true);
    SetClientSize(491, 404);

    Panel1 = CreatePreviewPanel(*this, ImgMain);

    BtnOK = new QPushButton(QStringLiteral("确定"), this);
    BtnOK->setGeometry(264, 372, 75, 25);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setGeometry(368, 372, 75, 25);
    OnClick(BtnOK, this, &TFormSmooth::BtnOKClick);
    OnClick(BtnCancel, this, &TFormSmooth::BtnCancelClick);
    setTabOrder(BtnOK, BtnCancel);

    FlatProgressBar1 = new TFlatProgressBar(this);
    FlatProgressBar1->SetBounds(64, 376, 147, 16);
    FlatProgressBar1->SetMin(0);
    FlatProgressBar1->SetMax(100);
    FlatProgressBar1->SetColor(QColor(0, 255, 0));
    FlatProgressBar1->SetElementColor(ColorFromBgr(24576));
    FlatProgressBar1->hide();
}

void TFormSmooth::FormCreate() { PlaceDialog(*this); }

void TFormSmooth::FormShow() {
    LayoutDialogPanel(*this, *Panel1, 86);
    const TBitmap& working = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    FitImageToPanel(*Panel1, *ImgMain, working.Width(), working.Height());
    TBitmap preview;
    // Made only after the fit above has set the control's size.
    MakePreviewBitmap(preview, *ImgMain);
    SmoothPipeline(preview, {});
    ImgMain->SetBitmap(std::move(preview));
}

void TFormSmooth::BtnOKClick() {
    TFlatProgressBar& bar = *FlatProgressBar1;
    const TProgressShown shown(bar, QColor(0, 255, 0));

    // The result goes into a fresh bitmap and the snapshot shares the working
    // image's pixels: OK costs the smoothing and nothing more.
    const TBitmap& working = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    // Each position the smoothing reports goes straight to the bar.
    TBitmap result = Smoothed(working, [&bar](int position) { bar.SetPosition(position); });
    // The undo snapshot is taken only once Smoothed has returned its result.
    BmpUndo = working;
    FormMain->ImgMain->SetBitmap(std::move(result));
    bar.StepBy(10);
    Hide();
}

void TFormSmooth::BtnCancelClick() { Hide(); }
