// Each orientation is one pass of the fast turn engine: the two diagonal
// mirrors (5 and 7) are single transpositions rather than a mirror followed
// by a turn, which would go over the picture twice.
#include "Orientation.h"

#include "RotateFast.h"

TBitmap ApplyExifOrientation(const TBitmap& stored, int orientation) {
    switch (orientation) {
        case 2: return MirrorLeftRightFast(stored);
        case 3: return RotateHalfTurnFast(stored);
        case 4: return MirrorTopBottomFast(stored);
        case 5: return TransposeFast(stored);
        case 6: return RotateClockwiseFast(stored);
        case 7: return TransverseFast(stored);
        case 8: return RotateCounterClockwiseFast(stored);
        default: return stored;
    }
}
