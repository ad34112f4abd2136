#include "UnitAdjust.h"

#include "Adjust.h"
#include "AdjustFast.h"
#include "BitmapImage.h"
#include "PanelFitting.h"
#include "Unit1.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

TFormAdjust* FormAdjust = nullptr;

TBitmap BmpAdjustPreview;
TBitmap BmpAdjustBase;
TBitmap BmpAdjustWork;
std::string AdjustBaseKind;
bool AdjustDragging = false;
bool AdjustArmed = false;

namespace {

const QColor kTextColor = ColorFromBgr(16384);

// A thumb picture: a narrow bar, waisted in the middle, in `fill` with a
// darker rim, on the dialog's face colour. Stretched to 13 x 20 on screen.
TPicture ThumbPicture(int w, int h, const QColor& fill, const QColor& face) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(face);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double left = 0.5, right = w - 0.5, top = 0.5, bottom = h - 0.5, mid = h / 2.0;
    const double waist = w * 0.22;  // inset of each side at the waist
    QPainterPath path;
    path.moveTo(left, top);
    path.lineTo(right, top);
    path.quadTo(right - 2 * waist, mid, right, bottom);
    path.lineTo(left, bottom);
    path.quadTo(left + 2 * waist, mid, left, top);
    painter.setPen(QPen(fill.darker(170), 1.0));
    painter.setBrush(fill);
    painter.drawPath(path);
    // A light stroke down the middle so the thumb reads as raised.
    painter.setPen(QPen(fill.lighter(140), 1.0));
    painter.drawLine(QPointF(w / 2.0, h * 0.2), QPointF(w / 2.0, h * 0.8));
    painter.end();
    return TPicture(BitmapFromImage(image));
}

// The three tracks behind the thumbs, in Image1's coordinates: a sunken
// line through the middle of each thumb's row with a mark at the centre.
TBitmap TrackPicture(const QColor& face) {
    QImage image(317, 92, QImage::Format_RGB888);
    image.fill(face);
    QPainter painter(&image);
    struct TTrack {
        int y, x0, x1, mark;
    };
    // Thumb rows 376, 404 and 434 (20 high) less Image1's top 370.
    const TTrack tracks[] = {{16, 63, 269, 169}, {44, 63, 269, 169}, {74, 64, 270, 170}};
    for (const TTrack& t : tracks) {
        painter.setPen(QColor(128, 128, 128));
        painter.drawLine(t.x0, t.y, t.x1, t.y);
        painter.drawLine(t.mark, t.y - 5, t.mark, t.y + 4);
        painter.setPen(QColor(255, 255, 255));
        painter.drawLine(t.x0, t.y + 1, t.x1, t.y + 1);
        painter.drawLine(t.mark + 1, t.y - 5, t.mark + 1, t.y + 4);
    }
    painter.end();
    return BitmapFromImage(image);
}

bool AllowedKey(QChar key) {
    const char16_t c = key.unicode();
    return c == 8 || c == 13 || c == u'-' || (c >= u'0' && c <= u'9');
}

int Amount(const TFlatEdit& edit) { return TextToAmount(edit.Text().toStdString()); }

}  // namespace

TFormAdjust::TFormAdjust() {
    setObjectName(QStringLiteral("FormAdjust"));
    setWindowTitle(QStringLiteral("调整"));
    SetFixedBorder(true);
    SetClientSize(492, 463);
    const QColor face = palette().color(QPalette::Window);

    Panel1 = CreatePreviewPanel(*this, ImgMain);

    // The track strip first, so the labels, thumbs and boxes lie over it.
    Image1 = new TImage(this);
    Image1->SetBounds(0, 370, 317, 92);
    Image1->SetBitmap(TrackPicture(face));

    auto label = [this](const char* text, int top) {
        QLabel* l = new QLabel(QString::fromUtf8(text), this);
        l->move(6, top);
        l->adjustSize();
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, kTextColor);
        l->setPalette(p);
        return l;
    };
    Label1 = label("亮度", 380);
    Label2 = label("对比度", 408);
    Label3 = label("饱和度", 436);

    const TPicture pic = ThumbPicture(10, 26, QColor(40, 170, 60), face);
    const TPicture picUp = ThumbPicture(15, 41, QColor(250, 210, 30), face);
    const TPicture picDown = ThumbPicture(16, 41, QColor(250, 130, 30), face);
    auto thumb = [&](int top) {
        TImgBtn* b = new TImgBtn(this);
        b->SetBounds(kThumbCentre, top, 13, 20);
        b->SetStretch(true);
        b->SetPic(pic);
        b->SetPicUp(picUp);
        b->SetPicDown(picDown);
        return b;
    };
    ImgBtn1 = thumb(376);
    ImgBtn2 = thumb(404);
    ImgBtn3 = thumb(434);

    auto edit = [this](int top) {
        TFlatEdit* e = new TFlatEdit(this);
        e->SetBounds(276, top, 30, 19);
        e->setText(QStringLiteral("0"));
        e->SetColorFlat(palette().color(QPalette::Button));
        QPalette p = e->palette();
        p.setColor(QPalette::Text, kTextColor);
        e->setPalette(p);
        return e;
    };
    Edit1 = edit(378);
    Edit2 = edit(406);
    Edit3 = edit(434);

    BtnOK = new QPushButton(QStringLiteral("确定"), this);
    BtnOK->setGeometry(368, 388, 75, 25);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setGeometry(368, 420, 75, 25);
    OnClick(BtnOK, this, &TFormAdjust::BtnOKClick);
    OnClick(BtnCancel, this, &TFormAdjust::BtnCancelClick);

    FlatProgressBar1 = new TFlatProgressBar(this);
    FlatProgressBar1->SetBounds(328, 360, 147, 16);
    FlatProgressBar1->SetMin(0);
    FlatProgressBar1->SetMax(100);
    FlatProgressBar1->SetColor(QColor(0, 255, 0));
    FlatProgressBar1->SetElementColor(ColorFromBgr(24576));
    FlatProgressBar1->hide();

    // The events, each run under the error box like every handler.
    auto mouse = [this](void (TFormAdjust::*handler)(TMouseMsg&)) {
        return [this, handler](TMouseMsg& msg) { Guarded([&] { (this->*handler)(msg); }); };
    };
    auto move = [this](void (TFormAdjust::*handler)(Qt::MouseButtons, int, int)) {
        return [this, handler](Qt::MouseButtons shift, int x, int y) { Guarded([&] { (this->*handler)(shift, x, y); }); };
    };
    auto key = [this](void (TFormAdjust::*handler)(QChar&)) {
        return [this, handler](QChar& k) { Guarded([&] { (this->*handler)(k); }); };
    };
    ImgBtn1->OnMouseDown = mouse(&TFormAdjust::ImgBtn1MouseDown);
    ImgBtn2->OnMouseDown = mouse(&TFormAdjust::ImgBtn2MouseDown);
    ImgBtn3->OnMouseDown = mouse(&TFormAdjust::ImgBtn3MouseDown);
    ImgBtn1->OnMouseUp = mouse(&TFormAdjust::ImgBtn1MouseUp);
    ImgBtn2->OnMouseUp = mouse(&TFormAdjust::ImgBtn2MouseUp);
    ImgBtn3->OnMouseUp = mouse(&TFormAdjust::ImgBtn3MouseUp);
    ImgBtn1->OnMouseMove = move(&TFormAdjust::ImgBtn1MouseMove);
    ImgBtn2->OnMouseMove = move(&TFormAdjust::ImgBtn2MouseMove);
    ImgBtn3->OnMouseMove = move(&TFormAdjust::ImgBtn3MouseMove);
    ImgBtn3->OnClick = Handler(this, &TFormAdjust::ImgBtn3Click);
    Edit1->OnChange = Handler(this, &TFormAdjust::Edit1Change);
    Edit2->OnChange = Handler(this, &TFormAdjust::Edit2Change);
    Edit3->OnChange = Handler(this, &TFormAdjust::Edit3Change);
    Edit1->OnKeyPress = key(&TFormAdjust::Edit1KeyPress);
    Edit2->OnKeyPress = key(&TFormAdjust::Edit2KeyPress);
    Edit3->OnKeyPress = key(&TFormAdjust::Edit3KeyPress);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, BtnOK);
    setTabOrder(BtnOK, BtnCancel);
}

TFormAdjust::~TFormAdjust() { FormDestroy(); }

void TFormAdjust::FormCreate() {
    BmpAdjustWork = TBitmap();
    BmpAdjustPreview = TBitmap();
    BmpAdjustBase = TBitmap();
    AdjustBaseKind.clear();
    AdjustDragging = false;
    AdjustArmed = false;
    PlaceDialog(*this);
    // Qt paints every widget through a back buffer: the preview, replaced at
    // each drag step, does not flicker without further ado.
}

void TFormAdjust::FormDestroy() {
    BmpAdjustWork = TBitmap();
    BmpAdjustPreview = TBitmap();
    BmpAdjustBase = TBitmap();
}

void TFormAdjust::FormShow() {
    AdjustBaseKind.clear();
    AdjustArmed = false;
    for (TImgBtn* thumb : {ImgBtn1, ImgBtn2, ImgBtn3}) thumb->move(kThumbCentre, thumb->y());
    for (TFlatEdit* edit : {Edit1, Edit2, Edit3}) edit->SetText(QStringLiteral("0"));
    LayoutDialogPanel(*this, *Panel1, 150);
    const TBitmap& working = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    FitImageToPanel(*Panel1, *ImgMain, working.Width(), working.Height());
    MakePreviewBitmap(BmpAdjustPreview, *ImgMain);
    ImgMain->SetBitmap(BmpAdjustPreview);
    AdjustArmed = true;
}

void TFormAdjust::ContrastOnBase(int contrast) {
    ImgMain->SetBitmap(BmpAdjustBase);
    ImgMain->Effect_Contrast(2 * contrast);
    BmpAdjustBase = std::as_const(*ImgMain).Picture().Bitmap();
}

// Each change handler shows all three adjustments with its own applied last.
// Only its own is computed on each change: the other two are kept in
// BmpAdjustBase, rebuilt when the user turns to another slider (which is the
// only way their values can change).

void TFormAdjust::Edit1Change() {
    if (!AdjustArmed) return;
    const int b = Amount(*Edit1), c = Amount(*Edit2), s = Amount(*Edit3);
    if (AdjustBaseKind != "brightness") {
        AdjustBaseKind = "brightness";
        // Every pixel is written: the base needs only the preview's size.
        BmpAdjustBase = TBitmap::Uninitialized(BmpAdjustPreview.Width(), BmpAdjustPreview.Height());
        AdjustSaturation(BmpAdjustPreview, BmpAdjustBase, s);
        ContrastOnBase(c);
    }
    BmpAdjustWork = BmpAdjustBase;
    AddBrightness(BmpAdjustWork, static_cast<std::int8_t>(b));
    ImgMain->SetBitmap(BmpAdjustWork);
    ImgBtn1->move(b + kThumbCentre, ImgBtn1->y());
}

void TFormAdjust::Edit2Change() {
    if (!AdjustArmed) return;
    const int b = Amount(*Edit1), c = Amount(*Edit2), s = Amount(*Edit3);
    if (AdjustBaseKind != "contrast") {
        AdjustBaseKind = "contrast";
        BmpAdjustBase = BmpAdjustPreview;
        AddBrightness(BmpAdjustBase, static_cast<std::int8_t>(b));
        AdjustSaturation(BmpAdjustBase, BmpAdjustBase, s);
    }
    ImgMain->SetBitmap(BmpAdjustBase);
    ImgMain->Effect_Contrast(2 * c);
    ImgBtn2->move(c + kThumbCentre, ImgBtn2->y());
}

void TFormAdjust::Edit3Change() {
    if (!AdjustArmed) return;
    const int b = Amount(*Edit1), c = Amount(*Edit2), s = Amount(*Edit3);
    if (AdjustBaseKind != "saturation") {
        AdjustBaseKind = "saturation";
        BmpAdjustBase = BmpAdjustPreview;
        AddBrightness(BmpAdjustBase, static_cast<std::int8_t>(b));
        ContrastOnBase(c);
    }
    // Every pixel is written, so the scratch bitmap needs only the base's size.
    BmpAdjustWork = TBitmap::Uninitialized(BmpAdjustBase.Width(), BmpAdjustBase.Height());
    AdjustSaturation(BmpAdjustBase, BmpAdjustWork, s);
    ImgMain->SetBitmap(BmpAdjustWork);
    ImgBtn3->move(s + kThumbCentre, ImgBtn3->y());
}

void TFormAdjust::Edit1KeyPress(QChar& Key) {
    if (!AllowedKey(Key)) Key = QChar();
}
void TFormAdjust::Edit2KeyPress(QChar& Key) { Edit1KeyPress(Key); }
void TFormAdjust::Edit3KeyPress(QChar& Key) { Edit1KeyPress(Key); }

void TFormAdjust::ImgBtn1MouseDown(TMouseMsg&) { AdjustDragging = true; }
void TFormAdjust::ImgBtn2MouseDown(TMouseMsg&) { AdjustDragging = true; }
void TFormAdjust::ImgBtn3MouseDown(TMouseMsg&) { AdjustDragging = true; }
void TFormAdjust::ImgBtn1MouseUp(TMouseMsg&) { AdjustDragging = false; }
void TFormAdjust::ImgBtn2MouseUp(TMouseMsg&) { AdjustDragging = false; }
void TFormAdjust::ImgBtn3MouseUp(TMouseMsg&) { AdjustDragging = false; }
void TFormAdjust::ImgBtn3Click() { AdjustDragging = false; }

// The thumb's left edge follows the pointer, 4 pixels to its left, inside
// the track only: a pointer beyond the end leaves the thumb where it was.
// Writing the edit runs its change handler, which repaints the preview.
void TFormAdjust::ThumbMouseMove(TImgBtn& thumb, TFlatEdit& edit, int x) {
    if (!AdjustDragging) return;
    const int newLeft = thumb.x() + x - 4;
    if (newLeft < kThumbMinLeft || newLeft > kThumbMaxLeft) return;
    thumb.move(newLeft, thumb.y());
    edit.SetText(QString::number(newLeft - kThumbCentre));
}

void TFormAdjust::ImgBtn1MouseMove(Qt::MouseButtons, int X, int) { ThumbMouseMove(*ImgBtn1, *Edit1, X); }
void TFormAdjust::ImgBtn2MouseMove(Qt::MouseButtons, int X, int) { ThumbMouseMove(*ImgBtn2, *Edit2, X); }
void TFormAdjust::ImgBtn3MouseMove(Qt::MouseButtons, int X, int) { ThumbMouseMove(*ImgBtn3, *Edit3, X); }

void TFormAdjust::BtnOKClick() {
    TFlatProgressBar& bar = *FlatProgressBar1;
    const TProgressShown shown(bar, QColor(0, 255, 0));

    const int s = Amount(*Edit3), b = Amount(*Edit1), c = Amount(*Edit2);
    // Saturation, brightness and contrast in one pass (byte for byte the
    // three steps in that order). It runs before the snapshot, so an image
    // too large to process leaves the undo picture as it was; the bar still
    // shows the steps' positions.
    TBitmap result = AdjustFast(std::as_const(*FormMain->ImgMain).Picture().Bitmap(), b, c, s);
    BmpUndo = std::as_const(*FormMain->ImgMain).Picture().Bitmap();
    bar.SetPosition(10);
    bar.SetPosition(10);
    bar.SetPosition(20);
    bar.SetPosition(20);
    ImgMain->SetBitmap(std::move(result));
    bar.SetPosition(30);
    FormMain->ImgMain->SetBitmap(std::as_const(*ImgMain).Picture().Bitmap());
    bar.SetPosition(10);
    Hide();
}

void TFormAdjust::BtnCancelClick() { Hide(); }
