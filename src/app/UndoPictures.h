// The undo button's three 38 x 30 pictures, drawn by the program itself: a
// curved arrow pointing back to the left over a lightly striped background.
#pragma once

#include "Image.h"

struct TUndoPictures {
    TPicture Pic;      // green on pale green: resting
    TPicture PicUp;    // red on pale red: pointer over it
    TPicture PicDown;  // teal on pale cyan: pressed
};

TUndoPictures MakeUndoPictures();
