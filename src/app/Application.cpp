#include "Application.h"

#include "Unit1.h"
#include "UnitAdjust.h"
#include "UnitResize.h"
#include "UnitRotate.h"
#include "UnitSharpen.h"
#include "UnitSmooth.h"

namespace {
template <class T>
void DestroyForm(T*& reference) {
    delete reference;
    reference = nullptr;
}
}  // namespace

void CreateForms() {
    CreateForm(FormMain);
    CreateForm(FormSmooth);
    CreateForm(FormRotate);
    CreateForm(FormResize);
    CreateForm(FormAdjust);
    CreateForm(FormSharpen);
}

void DestroyForms() {
    DestroyForm(FormSharpen);
    DestroyForm(FormAdjust);
    DestroyForm(FormResize);
    DestroyForm(FormRotate);
    DestroyForm(FormSmooth);
    DestroyForm(FormMain);
}
