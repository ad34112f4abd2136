// TFlatProgressBar: a flat-look progress bar: a frame filled with Color and,
// from the left, blocks of ElementColor up to Position. When Position rises
// the bar paints itself at once, since a long operation that reports
// progress processes no events until it ends.
#pragma once

#include <QColor>
#include <QWidget>

class TFlatProgressBar : public QWidget {
public:
    explicit TFlatProgressBar(QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    void SetMin(int min);
    void SetMax(int max);
    // Kept within Min..Max.
    void SetPosition(int position);
    // Advances by delta, as the step-wise operations report their progress.
    void StepBy(int delta) { SetPosition(position_ + delta); }

    QColor Color() const { return color_; }
    QColor ElementColor() const { return elementColor_; }
    void SetColor(const QColor& color);
    void SetElementColor(const QColor& color);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    QColor color_{Qt::white};
    QColor elementColor_{Qt::darkGreen};
};

// The bar while an operation that reports progress runs: shown at position
// 0 in the given colour and painted at once; hidden again when this goes out
// of scope, however the operation ends, so it never stays behind after an
// error.
class TProgressShown {
public:
    TProgressShown(TFlatProgressBar& bar, const QColor& color);
    ~TProgressShown() { bar_.hide(); }
    TProgressShown(const TProgressShown&) = delete;
    TProgressShown& operator=(const TProgressShown&) = delete;

private:
    TFlatProgressBar& bar_;
};
