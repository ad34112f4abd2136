// TProEffectImage: the adjustment dialog's preview control, an image control
// that can raise or lower the contrast of its own picture.
#pragma once

#include "Image.h"

class TProEffectImage : public TImage {
public:
    explicit TProEffectImage(QWidget* parent = nullptr) : TImage(parent) {}

    // Contrast about 127 with amount (the dialog passes twice its value) on
    // the picture, which then repaints.
    void Effect_Contrast(int Amount);
};
