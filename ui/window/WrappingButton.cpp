/*
 * Draws a push button whose caption wraps once it is too wide for one line, and gives the height
 * that takes. Measuring and painting both take the caption's width from CaptionWidthAt, so lines
 * break alike in both.
 */
#include "ui/window/WrappingButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

int WrappingButton::CaptionWidthAt(int Width) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect.setWidth(Width);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    // At least 1, so that a very narrow button still leaves a valid width to wrap in.
    return std::max(1, contents.width() - margin);
}

bool WrappingButton::CaptionFitsOnOneLine() const {
    return fontMetrics().horizontalAdvance(text()) <= CaptionWidthAt(width());
}

int WrappingButton::heightForWidth(int Width) const {
    const int captionWidth = CaptionWidthAt(Width);
    const QRect caption =
        fontMetrics().boundingRect(QRect(0, 0, captionWidth, QWIDGETSIZE_MAX), kWrapFlags, text());
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()
        ->sizeFromContents(QStyle::CT_PushButton, &option, QSize(captionWidth, caption.height()),
                           this)
        .height();
}

void WrappingButton::paintEvent(QPaintEvent* Event) {
    if (CaptionFitsOnOneLine()) {
        QPushButton::paintEvent(Event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The style draws the button bare; the wrapped caption goes on top.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int captionWidth = CaptionWidthAt(width());
    // Centred in the contents: 100 wide from x = 0, with a caption width of 90, it starts at 49 -
    // 45 = 4.
    const QRect room(contents.center().x() - captionWidth / 2, contents.top(), captionWidth,
                     contents.height());
    painter.drawItemText(room, kWrapFlags, option.palette, isEnabled(), caption,
                         QPalette::ButtonText);
}
