#include "UnitSharpen.h"

#include "PanelFitting.h"

TFormSharpen* FormSharpen = nullptr;

TFormSharpen::TFormSharpen() {
    setObjectName(QStringLiteral("FormSharpen"));
    setWindowTitle(QStringLiteral("锐化"));
    SetWidth(497);
    SetHeight(461);
}

void TFormSharpen::FormCreate() { PlaceDialog(*this); }
