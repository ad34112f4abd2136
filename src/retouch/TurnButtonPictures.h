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

// The pictures are drawn on `background`, which is also their bottom-left
// colour: the colour a transparent image control leaves out. Pass the
// colour of the window they sit on, so the arrows' anti-aliased edges blend
// into it.
TTurnButtonPictures MakeTurnButtonPictures(TTurnArrow arrow, const QColor& background);
