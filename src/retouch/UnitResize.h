// The resize dialog "调整大小": a new size in pixels or in percent of the
// size recorded at show, the proportions kept or not, and OK to stretch the
// working image to it by nearest neighbour.
#pragma once

#include "FlatCheckBox.h"
#include "FlatComboBox.h"
#include "FlatEdit.h"
#include "FlatPanel.h"
#include "Forms.h"
#include "Image.h"

#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <string>

class TFormResize : public TForm {
public:
    TFormResize();

    TFlatPanel* FlatPanel1;
    QLabel* Label1;
    QLabel* Label2;
    TFlatEdit* Edit1;
    TFlatEdit* Edit2;
    TFlatComboBox* FlatComboBox1;
    TFlatComboBox* FlatComboBox2;
    TImage* Image1;
    TFlatCheckBox* FlatCheckBox1;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

    void FlatCheckBox1Click();
    void FlatComboBox1Change();
    void FlatComboBox2Change();
    void Edit1Change();
    void Edit2Change();
    void Edit1KeyPress(QChar& key);
    void Edit2KeyPress(QChar& key);
    void BtnOKClick();
    void BtnCancelClick();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    bool PercentMode() const;
    void ResetFields();
    void KeepProportions(const TFlatEdit& changed, TFlatEdit& other, int numerator, int denominator);
    void UnitChanged(const TFlatComboBox& changed, TFlatComboBox& other);
};

extern TFormResize* FormResize;

// The working image's size as read when the dialog was last shown.
extern int OrigWidth;
extern int OrigHeight;

// A field's text as a signed 32-bit integer (optional leading blanks and
// sign, then decimal digits); anything else throws "'%s' 并非有效的整数值"
// with the text.
std::int32_t FieldValue(const QString& text);

// The confirmation OK shows: "大小改变!  宽度      W (像素) * 高度    H (像素) ".
std::string ResizeMessage(int width, int height);
