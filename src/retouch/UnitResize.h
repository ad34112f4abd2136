// The resize dialog "调整大小": a new size in pixels or percent.
#pragma once

#include "Forms.h"

class TFormResize : public TForm {
public:
    TFormResize();

protected:
    void FormCreate() override;
};

extern TFormResize* FormResize;
