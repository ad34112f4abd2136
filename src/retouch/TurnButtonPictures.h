// The pictures of the rotation dialog's three turn buttons, drawn by the
// program itself at 30 x 30: an arrow that runs right and bends up (a left
// turn), its mirror image (a right turn), and two arrowheads, one up and one
// down (a half turn). Each comes in three colourings.
#pragma once

#include "Image.h"

#include <QColor>

enum class TTurnArrow { CounterClockwise, Clockwise, HalfTurn };

struct TTurnButtonPictures {
    TPicture Pic;      // glossy green: resting (also the picture shown at first)
    TPicture PicUp;    // light green: pointer over it
    TPicture PicDown;  // yellow to orange: pressed
};

// The pictures have no transparency of their own: they are drawn on
// `background`, the colour of the window they sit on, so they look
// transparent there.
TTurnButtonPictures MakeTurnButtonPictures(TTurnArrow arrow, const QColor& background);
