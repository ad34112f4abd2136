// The adjustment dialog "调整": brightness, contrast and saturation.
#pragma once

#include "Forms.h"

class TFormAdjust : public TForm {
public:
    TFormAdjust();

protected:
    void FormCreate() override;
};

extern TFormAdjust* FormAdjust;
