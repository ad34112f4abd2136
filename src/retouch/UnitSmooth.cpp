#include "UnitSmooth.h"

#include "PanelFitting.h"

TFormSmooth* FormSmooth = nullptr;

TFormSmooth::TFormSmooth() {
    setObjectName(QStringLiteral("FormSmooth"));
    setWindowTitle(QStringLiteral("光滑"));
    SetFixedBorder(true);
    SetClientSize(491, 404);

    Panel1 = new TFlatPanel(this);
    Panel1->SetBounds(0, 1, 489, 345);
    Panel1->SetColor(QColor(192, 192, 192));
    Panel1->SetColorHighLight(ColorFromBgr(33023));
    Panel1->SetColorShadow(ColorFromBgr(33023));

    ImgMain = new TImage(Panel1);
    ImgMain->SetStretch(true);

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

// The preview and the apply come with the smoothing pipeline.
void TFormSmooth::FormShow() {}
void TFormSmooth::BtnOKClick() {}

void TFormSmooth::BtnCancelClick() { Hide(); }
