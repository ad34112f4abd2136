#include "UnitAdjust.h"

#include "PanelFitting.h"

TFormAdjust* FormAdjust = nullptr;

TFormAdjust::TFormAdjust() {
    setObjectName(QStringLiteral("FormAdjust"));
    setWindowTitle(QStringLiteral("调整"));
    SetFixedBorder(true);
    SetClientSize(492, 463);
}

void TFormAdjust::FormCreate() { PlaceDialog(*this); }
