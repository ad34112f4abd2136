/*
 * The resize dialog builds its controls once, then on each show records the working image's size
 * in OrigWidth and OrigHeight and puts it in the two fields. With the check box ticked, each
 * edit's change handler rewrites the other field through KeepProportions, using the recorded size
 * as the ratio. A unit change copies the unit to the other combo box and resets both fields. OK
 * parses both fields, turns percentages into pixels against the recorded size, checks the size,
 * stretches the current working image by nearest neighbour, and only then refits the main panel,
 * stores the undo snapshot and swaps the picture in.
 */
#include "UnitResize.h"

#include "BitmapImage.h"
#include "PanelFitting.h"
#include "StretchNearest.h"
#include "Unit1.h"

#include <QPainter>

#include <string>

TFormResize* FormResize = nullptr;
int OrigWidth = 0;
int OrigHeight = 0;

namespace {

const QColor kPanelColor = ColorFromBgr(15000804);

// Image1's picture: a bracket joining the two rows, a chain link on it. The
// control shows it on the panel's colour, so the background is that colour.
TBitmap ChainBracket() {
    // Drawn at 25 x 50, the same size as Image1's bounds, so the stretch leaves it at its own
    // scale.
    QImage image(25, 50, QImage::Format_RGB888);
    image.fill(kPanelColor);
    QPainter p(&image);
    p.setPen(QPen(QColor(96, 96, 96), 1));
    // Arms at the middle of each row, joined by the upright.
    p.drawLine(2, 9, 12, 9);
    p.drawLine(12, 9, 12, 18);
    p.drawLine(2, 42, 12, 42);
    p.drawLine(12, 32, 12, 42);
    // Two links hooked into each other.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 64, 64), 1.5));
    p.drawRoundedRect(QRectF(9.5, 16.5, 6, 10), 3, 3);
    p.drawRoundedRect(QRectF(9.5, 23.5, 6, 10), 3, 3);
    p.end();
    return BitmapFromImage(image);
}

void OnlyDigits(QChar& key) {
    const char16_t c = key.unicode();
    // QChar(0) discards the key. Backspace (8) and Enter (13) pass, but no sign does, so a
    // negative number cannot be typed.
    if (!((c >= u'0' && c <= u'9') || c == 8 || c == 13)) key = QChar(0);
}

}  // namespace

std::int32_t FieldValue(const QString& text) {
    const std::string s = text.toStdString();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t digits = i;
    std::int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // This stops adding digits once the value passes 2^31, so the int64 cannot overflow; the
        // unread digits then make i differ from s.size(), and the text is refused.
        if (value > std::int64_t{1} << 31) break;
    }
    const std::int64_t signedValue = negative ? -value : value;
    // This refuses text with no digits (empty or a bare sign), anything after the digits (trailing
    // blanks too), and values out of range. For example, "-2147483648" is accepted as INT32_MIN,
    // while "2147483648" throws.
    if (i == digits || i != s.size() || signedValue > INT32_MAX || signedValue < INT32_MIN)
        throw EVelumioError("'" + s + "' 并非有效的整数值");
    return static_cast<std::int32_t>(signedValue);
}

std::string ResizeMessage(int width, int height) {
    return "大小改变!  宽度      " + std::to_string(width) + " (像素) * 高度    " + std::to_string(height) +
           " (像素) ";
}

TFormResize::TFormResize() {
    setObjectName(QStringLiteral("FormResize"));
    setWindowTitle(QStringLiteral("调整大小"));
    SetFixedBorder(true);
    SetClientSize(378, 251);

    FlatPanel1 = new TFlatPanel(this);
    FlatPanel1->SetBounds(32, 24, 305, 145);
    FlatPanel1->SetColor(kPanelColor);

    Label1 = new QLabel(QStringLiteral("宽:"), FlatPanel1);
    Label1->setGeometry(56, 32, 31, 13);
    Label2 = new QLabel(QStringLiteral("高:"), FlatPanel1);
    Label2->setGeometry(56, 65, 34, 13);

    Edit1 = new TFlatEdit(FlatPanel1);
    Edit1->SetBounds(104, 32, 57, 19);
    Edit2 = new TFlatEdit(FlatPanel1);
    Edit2->SetBounds(104, 65, 57, 19);
    for (TFlatEdit* edit : {Edit1, Edit2}) {
        edit->SetColorBorder(Qt::gray);
        edit->SetColorFlat(Qt::white);
    }

    FlatComboBox1 = new TFlatComboBox(FlatPanel1);
    FlatComboBox1->SetBounds(176, 32, 57, 21);
    FlatComboBox2 = new TFlatComboBox(FlatPanel1);
    FlatComboBox2->SetBounds(176, 65, 57, 21);
    for (TFlatComboBox* combo : {FlatComboBox1, FlatComboBox2}) {
        combo->SetText(QStringLiteral("像素"));
        combo->SetItems({QStringLiteral("像素"), QStringLiteral("%")});
    }

    Image1 = new TImage(FlatPanel1);
    Image1->SetBounds(232, 32, 25, 50);
    Image1->SetStretch(true);
    Image1->SetBitmap(ChainBracket());

    FlatCheckBox1 = new TFlatCheckBox(QStringLiteral("保持比例"), FlatPanel1);
    FlatCheckBox1->SetBounds(56, 104, 121, 17);
    FlatCheckBox1->SetColor(Qt::white);
    FlatCheckBox1->SetChecked(true);

    BtnOK = new QPushButton(QStringLiteral("确定"), this);
    BtnOK->setGeometry(152, 194, 75, 25);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setGeometry(248, 194, 75, 25);

    Edit1->OnChange = Handler(this, &TFormResize::Edit1Change);
    Edit2->OnChange = Handler(this, &TFormResize::Edit2Change);
    Edit1->OnKeyPress = [this](QChar& key) { Edit1KeyPress(key); };
    Edit2->OnKeyPress = [this](QChar& key) { Edit2KeyPress(key); };
    FlatComboBox1->OnChange = Handler(this, &TFormResize::FlatComboBox1Change);
    FlatComboBox2->OnChange = Handler(this, &TFormResize::FlatComboBox2Change);
    FlatCheckBox1->OnClick = Handler(this, &TFormResize::FlatCheckBox1Click);
    OnClick(BtnOK, this, &TFormResize::BtnOKClick);
    OnClick(BtnCancel, this, &TFormResize::BtnCancelClick);

    setTabOrder(FlatCheckBox1, Edit1);
    setTabOrder(Edit1, FlatComboBox1);
    setTabOrder(FlatComboBox1, Edit2);
    setTabOrder(Edit2, FlatComboBox2);
    setTabOrder(FlatComboBox2, BtnOK);
    setTabOrder(BtnOK, BtnCancel);
    FlatCheckBox1->setFocus();
}

void TFormResize::FormCreate() {
    PlaceDialog(*this);
    // Qt paints the dialog and its panel through a back buffer already.
}

// The size is read again at each show, so the ratio and the percent base follow the image as it is
// now, not as it was at an earlier show.
void TFormResize::FormShow() {
    const TBitmap& working = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    OrigWidth = working.Width();
    OrigHeight = working.Height();
    FlatComboBox1->SetText(QStringLiteral("像素 "));
    FlatComboBox2->SetText(QStringLiteral("像素 "));
    Edit1->SetText(QString::number(OrigWidth));
    Edit2->SetText(QString::number(OrigHeight));
}

// Only the first combo box is read; UnitChanged keeps the second one's text the same as the first.
bool TFormResize::PercentMode() const { return FlatComboBox1->Text().contains(QLatin1Char('%')); }

void TFormResize::ResetFields() {
    if (PercentMode()) {
        Edit1->SetText(QStringLiteral("100"));
        Edit2->SetText(QStringLiteral("100"));
    } else {
        Edit1->SetText(QString::number(OrigWidth));
        Edit2->SetText(QString::number(OrigHeight));
    }
}

// The other field follows the changed one, unless the user is typing into
// the other one (which also ends the echo of this very write).
void TFormResize::KeepProportions(const TFlatEdit& changed, TFlatEdit& other, int numerator, int denominator) {
    if (!FlatCheckBox1->Checked()) return;
    if (other.hasFocus()) return;
    if (changed.Text().isEmpty()) return;
    if (PercentMode()) {
        // In percent the proportions are kept by giving both sides the same percentage, so no
        // ratio is computed.
        other.SetText(changed.Text());
        return;
    }
    const std::int64_t value = FieldValue(changed.Text());
    // A side recorded as 0 gives no ratio to keep: the other field stays.
    if (denominator == 0) return;
    // This works in 64 bits and truncates. For example, with an 800 x 600 image, a width of 401
    // gives 401 * 600 / 800 = 300.
    other.SetText(QString::number(value * numerator / denominator));
}

void TFormResize::Edit1Change() { KeepProportions(*Edit1, *Edit2, OrigHeight, OrigWidth); }
void TFormResize::Edit2Change() { KeepProportions(*Edit2, *Edit1, OrigWidth, OrigHeight); }

void TFormResize::Edit1KeyPress(QChar& key) { OnlyDigits(key); }
void TFormResize::Edit2KeyPress(QChar& key) { OnlyDigits(key); }

void TFormResize::UnitChanged(const TFlatComboBox& changed, TFlatComboBox& other) {
    // After the unit is copied, ResetFields reads PercentMode, which by then sees the same unit in
    // both boxes.
    other.SetText(changed.Text());
    ResetFields();
}

void TFormResize::FlatComboBox1Change() { UnitChanged(*FlatComboBox1, *FlatComboBox2); }
void TFormResize::FlatComboBox2Change() { UnitChanged(*FlatComboBox2, *FlatComboBox1); }

void TFormResize::FlatCheckBox1Click() {
    // The chain picture shows only while the proportions are kept. Resetting the fields brings
    // them back to a pair that has the original ratio.
    Image1->setVisible(FlatCheckBox1->Checked());
    ResetFields();
}

void TFormResize::BtnOKClick() {
    // If either field is empty, OK does nothing and the dialog stays open.
    if (Edit1->Text().isEmpty() || Edit2->Text().isEmpty()) return;
    std::int64_t width = FieldValue(Edit1->Text()), height = FieldValue(Edit2->Text());
    if (PercentMode()) {
        // For example, 50 % of an 800-wide image gives 50 * 800 / 100 = 400. The product is
        // 64-bit, so large percentages cannot overflow before CheckSize sees the result.
        width = width * OrigWidth / 100;
        height = height * OrigHeight / 100;
    }
    // Refused here, before anything changes: a negative size, or one beyond
    // the bitmap's limit. The stretch itself may still find no memory, and
    // that, too, is before anything changes.
    TBitmap::CheckSize(width, height);
    // The whole of the current working image is the source, whatever size
    // was recorded when the dialog was shown.
    TBitmap resized = StretchNearest(std::as_const(*FormMain->ImgMain).Picture().Bitmap(), static_cast<int>(width),
                                     static_cast<int>(height));
    // The panel is refitted to the new size before the bitmap is replaced.
    FitImageToPanel(*FormMain->FlatPanel2, *FormMain->ImgMain, resized.Width(), resized.Height());
    // The undo snapshot is taken only after the stretch has succeeded, so a failed stretch leaves
    // the earlier undo picture in place.
    BmpUndo = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    FormMain->ImgMain->SetBitmap(std::move(resized));
    const TBitmap& shown = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    // The message reports the size read back from the control after the swap.
    ShowMessage(ResizeMessage(shown.Width(), shown.Height()));
    Hide();
}

void TFormResize::BtnCancelClick() { Hide(); }
