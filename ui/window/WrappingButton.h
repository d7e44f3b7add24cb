#pragma once

#include <QPushButton>

// A push button whose caption wraps onto more lines when the button is too narrow for it on one;
// on one line it is Qt's own button, drawn as Qt draws it.
class WrappingButton final : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;
    // The height the caption needs, wrapped within a button of Width.
    int heightForWidth(int Width) const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // The caption's room in a button of Width, beside the style's margins.
    int CaptionWidthAt(int Width) const;
    bool CaptionFitsOnOneLine() const;
    static constexpr int kWrapFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
};
