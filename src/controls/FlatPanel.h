// TFlatPanel: a flat-look panel: a fill colour inside a one-pixel border,
// highlight along the top and left edges, shadow along the bottom and right.
#pragma once

#include <QColor>
#include <QWidget>

// A colour from the toolkit's 0x00BBGGRR integer (red in the low byte).
inline QColor ColorFromBgr(unsigned value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

class TFlatPanel : public QWidget {
public:
    explicit TFlatPanel(QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    QColor ColorHighLight() const { return highLight_; }
    QColor ColorShadow() const { return shadow_; }
    void SetColor(const QColor& color);
    void SetColorHighLight(const QColor& color);
    void SetColorShadow(const QColor& color);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_{Qt::lightGray};
    QColor highLight_{Qt::white};
    QColor shadow_{Qt::black};
};
