// The sharpening dialog "锐化": a fixed 3 x 3 sharpening filter.
#pragma once

#include "Forms.h"

class TFormSharpen : public TForm {
public:
    TFormSharpen();

protected:
    void FormCreate() override;
};

extern TFormSharpen* FormSharpen;
