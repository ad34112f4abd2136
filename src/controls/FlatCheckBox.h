// TFlatCheckBox: a flat-look check box. OnClick runs after the user toggled
// it (by mouse or space bar) and sees the new state; a program's own
// SetChecked raises no OnClick.
#pragma once

#include <QCheckBox>
#include <QColor>

#include <functional>

class TFlatCheckBox : public QCheckBox {
public:
    explicit TFlatCheckBox(const QString& caption, QWidget* parent = nullptr);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
    void SetColor(const QColor& color);
    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    std::function<void()> OnClick;
};
