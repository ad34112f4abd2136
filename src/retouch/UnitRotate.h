// The rotation dialog "旋转": quarter and half turns of the working image.
#pragma once

#include "Forms.h"

class TFormRotate : public TForm {
public:
    TFormRotate();

protected:
    void FormCreate() override;
};

extern TFormRotate* FormRotate;
