// Shared pieces of the GUI tests: a recorder in place of the modal error
// box, the program's windows created as start-up creates them, and the
// sample portrait read straight from the source tree.
#pragma once

#include "Application.h"
#include "BitmapImage.h"
#include "ErrorBox.h"
#include "FlatProgressBar.h"
#include "ImageFile.h"
#include "Unit1.h"

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TRecordedErrors : public IErrorReporter {
public:
    void ShowError(const std::string& text) override { Messages.push_back(text); }
    void ShowMessage(const std::string& text) override { Notices.push_back(text); }
    TSaveAnswer AskSave(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }
    std::vector<std::string> Messages;   // error boxes
    std::vector<std::string> Notices;    // ShowMessage boxes
    std::vector<std::string> Questions;  // "save the changes?" questions
    TSaveAnswer Answer = TSaveAnswer::Cancel;
};

// Every test gets freshly created windows and no skin.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        qApp->setStyleSheet(QString());
        previous_ = SetErrorReporter(&Errors);
        CreateForms();
    }
    void TearDown() override {
        DestroyForms();
        SetErrorReporter(previous_);
        qApp->setStyleSheet(QString());
    }

    static const TBitmap& Working() { return std::as_const(*FormMain->ImgMain).Picture().Bitmap(); }

    // Decoded by the program's own BMP reader, not through Qt's image
    // conversion that start-up uses, so a channel swap there shows.
    static TBitmap SampleFromSource() { return LoadPicture(VELUMIO_SOURCE_DIR "/resources/sample-portrait.bmp"); }

    TRecordedErrors Errors;

private:
    IErrorReporter* previous_ = nullptr;
};

// A bitmap whose every pixel differs from its neighbours, so any mix-up of
// rows, columns or channels shows.
inline TBitmap Patterned(int w, int h, int seed = 0) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(x * 7 + seed);
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 13 + seed);
            row[3 * x + 2] = static_cast<std::uint8_t>((x ^ y) + 3 * seed);
        }
    }
    return b;
}

inline TBitmap Filled(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    TBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bmp.ScanLine(y)[3 * x] = b;
            bmp.ScanLine(y)[3 * x + 1] = g;
            bmp.ScanLine(y)[3 * x + 2] = r;
        }
    return bmp;
}

// Records the position the bar had whenever it was painted.
class TPaintedPositions : public QObject {
public:
    explicit TPaintedPositions(TFlatProgressBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && (Positions.empty() || Positions.back() != bar_->Position()))
            Positions.push_back(bar_->Position());
        return false;
    }
    std::vector<int> Positions;

private:
    TFlatProgressBar* bar_;
};
