// The shared rules for showing a picture inside a panel: where a dialog
// goes when it is created, how a dialog lays out its preview panel, how an
// image control is sized and centred in its panel, and how a dialog's
// reduced preview is made from the working image.
#pragma once

#include "Bitmap.h"
#include "FlatPanel.h"

class QWidget;
class TForm;
class TImage;

// Top := FormMain's Top + 50, then Left := FormMain's Left + 140.
void PlaceDialog(TForm& dialog);

// The panel: Top 1, Left 0, Height = the dialog's outer height - margin,
// Width = the dialog's outer width - 15.
void LayoutDialogPanel(const TForm& dialog, QWidget& panel, int margin);

// Sizes and centres image inside panel for a pictureWidth x pictureHeight
// picture: never enlarged, shrunk to fit keeping its proportions.
void FitImageToPanel(const QWidget& panel, TImage& image, int pictureWidth, int pictureHeight);

// Makes bitmap the control's size and fills it with a nearest-neighbour
// reduction of the whole working image.
void MakePreviewBitmap(TBitmap& bitmap, const TImage& control);

// A preview dialog's panel as designed, at 0,1, 489 x 345, silver with an
// orange frame.
TFlatPanel* CreatePreviewPanel(QWidget& dialog);

// The same, holding the dialog's image control (a TImage or a control
// derived from it), which stretches its picture. Returns the panel; image is
// set to the control.
template <class Image>
TFlatPanel* CreatePreviewPanel(QWidget& dialog, Image*& image) {
    TFlatPanel* panel = CreatePreviewPanel(dialog);
    image = new Image(panel);
    image->SetStretch(true);
    return panel;
}
