#include "ProEffectImage.h"

#include "Adjust.h"

void TProEffectImage::Effect_Contrast(int Amount) {
    // Worked on a copy that then replaces the picture: the picture is only
    // ever assigned whole, which is what repaints the control.
    TBitmap temp = std::as_const(Picture()).Bitmap();
    AdjustContrast(temp, Amount);
    SetBitmap(std::move(temp));
}
