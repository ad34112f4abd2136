#include "UnitRotate.h"

#include "PanelFitting.h"

TFormRotate* FormRotate = nullptr;

TFormRotate::TFormRotate() {
    setObjectName(QStringLiteral("FormRotate"));
    setWindowTitle(QStringLiteral("旋转"));
    SetFixedBorder(true);
    SetClientSize(493, 404);
}

void TFormRotate::FormCreate() { PlaceDialog(*this); }
