/*
 * Helpers that lay out a dialog's preview: placing it beside the main window, sizing its panel,
 * fitting its image control and building the reduced preview bitmap. PlaceDialog and
 * MakePreviewBitmap read FormMain, so that window must exist before either is called.
 */
#include "PanelFitting.h"

#include "FitRules.h"
#include "FlatPanel.h"
#include "StretchNearest.h"
#include "Forms.h"
#include "Image.h"
#include "Unit1.h"

void PlaceDialog(TForm& dialog) {
    dialog.SetTop(FormMain->Top() + 50);
    dialog.SetLeft(FormMain->Left() + 140);
}

void LayoutDialogPanel(const TForm& dialog, QWidget& panel, int margin) {
    panel.setGeometry(0, 1, dialog.Width() - 15, dialog.Height() - margin);
}

void FitImageToPanel(const QWidget& panel, TImage& image, int pictureWidth, int pictureHeight) {
    // The :: prefix calls the global overload from FitRules that works on numbers, not this
    // function, which would call itself.
    const TFitBounds b = ::FitImageToPanel(panel.width(), panel.height(), pictureWidth, pictureHeight);
    image.SetBounds(b.Left, b.Top, b.Width, b.Height);
}

void MakePreviewBitmap(TBitmap& bitmap, const TImage& control) {
    const TBitmap& working = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    bitmap = StretchNearest(working, control.width(), control.height());
}

TFlatPanel* CreatePreviewPanel(QWidget& dialog) {
    auto* panel = new TFlatPanel(&dialog);
    panel->SetBounds(0, 1, 489, 345);
    panel->SetColor(QColor(192, 192, 192));
    panel->SetColorHighLight(ColorFromBgr(33023));
    panel->SetColorShadow(ColorFromBgr(33023));
    return panel;
}
