#include "Unit1.h"

#include "BitmapImage.h"
#include "ImageFile.h"
#include "PanelFitting.h"
#include "Skin.h"
#include "UndoPictures.h"
#include "UnitAdjust.h"
#include "UnitResize.h"
#include "UnitRotate.h"
#include "UnitSharpen.h"
#include "UnitSmooth.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

TFormMain* FormMain = nullptr;
TBitmap BmpOpen;
TBitmap BmpSave;
TBitmap BmpUndo;
TPhotoMetadata MetaOpen;

QString DataFolder() {
    const QDir installed(ProgramFolder() + QStringLiteral("../share/velumio"));
    if (installed.exists()) return installed.absolutePath() + QLatin1Char('/');
    return ProgramFolder();
}

// The sample portrait is compiled into the program's library, whose
// resources must be registered by hand (outside any namespace).
static TBitmap SamplePortrait() {
    Q_INIT_RESOURCE(velumio);
    return BitmapFromImage(QImage(QStringLiteral(":/sample-portrait.bmp")));
}

TWindowPlace MainWindowPlace(int screenWidth) {
    if (screenWidth > 800) return {160, 80};
    return {4, 2};
}

QPushButton* TFormMain::CommandButton(const char* text, int top) {
    auto* button = new QPushButton(QString::fromUtf8(text), FlatPanel1);
    button->setGeometry(16, top, 70, 25);
    return button;
}

// The designed window: what the form carries before its creation handler.
TFormMain::TFormMain() {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Velumio"));
    SetFixedBorder(true);
    SetWidth(780);
    SetHeight(560);

    FlatPanel1 = new TFlatPanel(this);
    FlatPanel1->SetColor(ColorFromBgr(11392726));
    FlatPanel1->SetColorHighLight(ColorFromBgr(33023));
    FlatPanel1->SetColorShadow(ColorFromBgr(33023));
    FlatPanel1->SetBounds(0, 1, 120, 515);

    BtnUndo = new TImgBtn(FlatPanel1);
    const TUndoPictures pictures = MakeUndoPictures();
    BtnUndo->SetAutoSize(true);
    BtnUndo->SetPic(pictures.Pic);
    BtnUndo->SetPicUp(pictures.PicUp);
    BtnUndo->SetPicDown(pictures.PicDown);
    BtnUndo->move(32, 48);
    BtnUndo->setToolTip(QStringLiteral("撤销"));
    BtnUndo->OnClick = Handler(this, &TFormMain::BtnUndoClick);

    BtnOpen = CommandButton("打开", 88);
    BtnSave = CommandButton("保存", 120);
    BtnSmooth = CommandButton("光滑", 152);
    BtnSharpen = CommandButton("锐化", 184);
    BtnAdjust = CommandButton("调整", 216);
    BtnRotate = CommandButton("旋转", 248);
    ButResize = CommandButton("大小", 280);
    BtnHelp = CommandButton("帮助", 312);
    OnClick(BtnOpen, this, &TFormMain::BtnOpenClick);
    OnClick(BtnSave, this, &TFormMain::BtnSaveClick);
    OnClick(BtnSmooth, this, &TFormMain::BtnSmoothClick);
    OnClick(BtnSharpen, this, &TFormMain::BtnSharpenClick);
    OnClick(BtnAdjust, this, &TFormMain::BtnAdjustClick);
    OnClick(BtnRotate, this, &TFormMain::BtnRotateClick);
    OnClick(ButResize, this, &TFormMain::ButResizeClick);
    OnClick(BtnHelp, this, &TFormMain::BtnHelpClick);
    setTabOrder(BtnOpen, BtnSave);
    setTabOrder(BtnSave, BtnSmooth);
    setTabOrder(BtnSmooth, BtnRotate);
    setTabOrder(BtnRotate, BtnAdjust);
    setTabOrder(BtnAdjust, BtnHelp);
    setTabOrder(BtnHelp, ButResize);
    setTabOrder(ButResize, BtnSharpen);

    // The shortcuts users expect, beside the buttons.
    BtnOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    BtnSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    auto* undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    connect(undoKey, &QShortcut::activated, this, Handler(this, &TFormMain::BtnUndoClick));

    FlatPanel2 = new TFlatPanel(this);
    FlatPanel2->SetColor(QColor(192, 192, 192));
    FlatPanel2->SetColorHighLight(ColorFromBgr(33023));
    FlatPanel2->SetColorShadow(ColorFromBgr(33023));
    FlatPanel2->SetBounds(120, 1, 644, 515);

    ImgMain = new TImage(FlatPanel2);
    ImgMain->SetStretch(true);
    ImgMain->SetBounds(104, 0, 433, 529);
    ImgMain->SetBitmap(SamplePortrait());

    // Never seen: it lies beyond the client area's right edge.
    ImgFuzhu = new TImage(this);
    ImgFuzhu->SetAutoSize(true);
    ImgFuzhu->move(808, 16);

    OpenPictureDialog1.Filter =
        QStringLiteral("所有文件 (*.jpg;*.bmp)|*.jpg;*.bmp|位图 (*.bmp)|*.bmp|JPEG 图像文件 (*.jpg)|*.jpg");
    SavePictureDialog1.Filter = QStringLiteral("JPEG 图像文件 (*.jpg)|*.jpg|位图 (*.bmp)|*.bmp");

    // A JPEG or BMP dropped from a file manager opens as Open would.
    setAcceptDrops(true);
}

void TFormMain::FormCreate() {
    // The skin's result is not looked at: no skin, no message.
    SkinStart(DataFolder() + QStringLiteral("spring.urf"));

    const QScreen* screen = QGuiApplication::primaryScreen();
    const TWindowPlace place = MainWindowPlace(screen ? screen->geometry().width() : 0);
    SetTop(place.Top);
    SetLeft(place.Left);

    SetWidth(780);
    SetHeight(560);
    FlatPanel1->SetBounds(0, 1, 120, Height() - 45);
    FlatPanel2->SetBounds(120, 1, Width() - 136, Height() - 45);

    BmpOpen = TBitmap();
    BmpSave = TBitmap();
    BmpUndo = TBitmap();
    // Qt paints every widget through a back buffer already: nothing to
    // switch on for the window and its two panels.

    BmpOpen = std::as_const(*ImgMain).Picture().Bitmap();
    BmpUndo = BmpOpen;
    MetaOpen = TPhotoMetadata();
    stored_ = BmpOpen;
}

bool TFormMain::Modified() const { return !std::as_const(*ImgMain).Picture().Bitmap().SamePixels(stored_); }

bool TFormMain::FormCloseQuery() {
    if (!Modified()) return true;
    switch (AskSave("图像已修改，是否保存？")) {
        case TSaveAnswer::Save: return SaveWorkingImage();  // a cancelled or failed Save keeps the window
        case TSaveAnswer::DontSave: return true;
        case TSaveAnswer::Cancel: break;
    }
    return false;
}

void TFormMain::FormClose() {
    BmpOpen = TBitmap();
    BmpSave = TBitmap();
    BmpUndo = TBitmap();
    MetaOpen = TPhotoMetadata();
    stored_ = TBitmap();
    QCoreApplication::quit();
}

void TFormMain::BtnUndoClick() {
    // One deliberate change: a snapshot of another size than the picture
    // it replaces (after a quarter turn or a resize) gets its box refitted,
    // so it is never shown distorted. Equal sizes keep the box.
    const TBitmap& current = std::as_const(*ImgMain).Picture().Bitmap();
    if (BmpUndo.Width() != current.Width() || BmpUndo.Height() != current.Height())
        FitImageToPanel(*FlatPanel2, *ImgMain, BmpUndo.Width(), BmpUndo.Height());
    ImgMain->SetBitmap(BmpUndo);
}

// A chosen name as the file system spells it.
static std::string LocalPath(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

void TFormMain::BtnOpenClick() {
    if (!OpenPictureDialog1.Execute(this)) return;
    OpenFile(OpenPictureDialog1.FileName);
}

void TFormMain::OpenFile(const QString& fileName) {
    // The codecs choose the reader by the name's own extension. Every read
    // error is raised here, before anything the user sees has changed. A
    // photo comes upright, its EXIF orientation applied.
    TPhoto photo = OpenPhoto(LocalPath(fileName));
    BmpOpen = std::move(photo.bitmap);
    MetaOpen = std::move(photo.metadata);
    BmpUndo = BmpOpen;
    stored_ = BmpOpen;
    FitImageToPanel(*FlatPanel2, *ImgMain, BmpOpen.Width(), BmpOpen.Height());
    ImgMain->SetBitmap(BmpOpen);
}

void TFormMain::BtnSaveClick() { SaveWorkingImage(); }

bool TFormMain::SaveWorkingImage() {
    if (!SavePictureDialog1.Execute(this)) return false;
    BmpSave = std::as_const(*ImgMain).Picture().Bitmap();
    const TImageFormat format = SavePictureDialog1.FilterIndex == 2 ? TImageFormat::Bmp : TImageFormat::Jpeg;
    // A JPEG keeps the opened photo's profile and EXIF; a BMP carries none.
    SavePhoto(BmpSave, MetaOpen, SaveTargetName(LocalPath(SavePictureDialog1.FileName), format), format);
    stored_ = BmpSave;
    return true;
}

// The single local file of a drag, when it is a picture Open reads.
static QString DroppedPicture(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile() || !FormatFromName(LocalPath(url.toLocalFile()))) return {};
    return url.toLocalFile();
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPicture(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
    const QString fileName = DroppedPicture(event->mimeData());
    if (fileName.isEmpty()) return;
    event->acceptProposedAction();
    Guarded([&] { OpenFile(fileName); });
}

void TFormMain::BtnSmoothClick() { FormSmooth->Show(); }
void TFormMain::BtnSharpenClick() { FormSharpen->Show(); }
void TFormMain::BtnAdjustClick() { FormAdjust->Show(); }
void TFormMain::BtnRotateClick() { FormRotate->Show(); }
void TFormMain::ButResizeClick() { FormResize->Show(); }

void TFormMain::BtnHelpClick() {
    const QUrl page = QUrl::fromLocalFile(DataFolder() + QStringLiteral("help.html"));
    if (QDesktopServices::openUrl(page)) return;
    // No viewer on this desktop (or no desktop at all): the program's own.
    if (!HelpBrowser) {
        HelpBrowser = new QTextBrowser(this);
        HelpBrowser->setWindowFlags(Qt::Window);
        HelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
        HelpBrowser->setWindowTitle(QStringLiteral("Velumio 帮助"));
        HelpBrowser->setOpenExternalLinks(true);
        HelpBrowser->resize(800, 640);
    }
    HelpBrowser->setSource(page);
    HelpBrowser->show();
    HelpBrowser->raise();
    HelpBrowser->activateWindow();
}
