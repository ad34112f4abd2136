#include "UnitResize.h"

#include "PanelFitting.h"

TFormResize* FormResize = nullptr;

TFormResize::TFormResize() {
    setObjectName(QStringLiteral("FormResize"));
    setWindowTitle(QStringLiteral("调整大小"));
    SetFixedBorder(true);
    SetClientSize(378, 251);
}

void TFormResize::FormCreate() { PlaceDialog(*this); }
