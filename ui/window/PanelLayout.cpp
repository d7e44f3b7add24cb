/*
 * Places the description and the two buttons on the panel for a given width. ArrangePanel does the
 * arithmetic without touching a widget: from kUsualWidth up it gives the form's fixed places,
 * below that it scales the widths, lets the texts wrap and grows the panel downwards. PanelLayout
 * feeds it the measures of the live controls. Both heightForWidth and setGeometry go through it,
 * so the height asked for agrees with the places given.
 */
#include "ui/window/PanelLayout.h"

#include "ui/window/WrappingButton.h"

#include <QLabel>
#include <QWidgetItem>

#include <algorithm>

namespace {
// The form's panel at 96 dpi.
constexpr QPoint kDescriptionAt{48, 58};
constexpr int kButtonsLeft = 568;
constexpr int kButtonsWidth = 401;
constexpr int kButtonsRightMargin = 18;
constexpr int kScanButtonTop = 15;
constexpr int kScanButtonHeight = 38;
constexpr int kRemoveButtonTop = 72;
constexpr int kRemoveButtonHeight = 33;
// 72 - 15 - 38 = 19, kept in the narrow arrangement when the upper button grows.
constexpr int kGapBetweenButtons = kRemoveButtonTop - kScanButtonTop - kScanButtonHeight;
constexpr int kBottomMargin = PanelLayout::kUsualHeight - kRemoveButtonTop - kRemoveButtonHeight;

PanelGeometry UsualPanel(const PanelTexts& Texts) {
    return {QRect(kDescriptionAt, Texts.DescriptionOnOneLine),
            QRect(kButtonsLeft, kScanButtonTop, kButtonsWidth, kScanButtonHeight),
            QRect(kButtonsLeft, kRemoveButtonTop, kButtonsWidth, kRemoveButtonHeight),
            PanelLayout::kUsualHeight};
}

} // namespace

PanelGeometry ArrangePanel(int Width, const PanelTexts& Texts) {
    // Extra width stays empty on the right: these places do not depend on Width.
    if (Width >= PanelLayout::kUsualWidth)
        return UsualPanel(Texts);
    const double scale = static_cast<double>(Width) / PanelLayout::kUsualWidth;
    // At half the usual width 401 becomes qRound(200.5) = 201, while the right margin stays 18.
    const int buttonsWidth = qRound(kButtonsWidth * scale);
    const int buttonsLeft = Width - kButtonsRightMargin - buttonsWidth;
    const int scanHeight = std::max(kScanButtonHeight, Texts.ScanButtonHeight(buttonsWidth));
    const int removeHeight = std::max(kRemoveButtonHeight, Texts.RemoveButtonHeight(buttonsWidth));
    // A scan button still 38 high puts this at 15 + 38 + 19 = 72, the form's own place; one of 52
    // pushes it to 86.
    const int removeTop = kScanButtonTop + scanHeight + kGapBetweenButtons;

    // As far from the buttons as from the panel's edge.
    const int descriptionLeft = qRound(kDescriptionAt.x() * scale);
    // A very narrow panel can leave no room or less than none; the text is still measured against
    // a positive width.
    const int descriptionRoom = std::max(1, buttonsLeft - 2 * descriptionLeft);
    const bool wraps = Texts.DescriptionOnOneLine.width() > descriptionRoom;
    const QSize description = wraps
                                  ? QSize(descriptionRoom, Texts.DescriptionHeight(descriptionRoom))
                                  : Texts.DescriptionOnOneLine;
    // The tallest need decides: the form's height, the column of buttons, or the description with
    // 15 pixels above and below.
    const int height =
        std::max({PanelLayout::kUsualHeight, removeTop + removeHeight + kBottomMargin,
                  description.height() + 2 * kScanButtonTop});
    return {QRect(QPoint(descriptionLeft, (height - description.height()) / 2), description),
            QRect(buttonsLeft, kScanButtonTop, buttonsWidth, scanHeight),
            QRect(buttonsLeft, removeTop, buttonsWidth, removeHeight), height, wraps};
}

// The description's hint is taken now, while it stands on one line; once setGeometry turns word
// wrap on, the label's own hint may differ.
PanelLayout::PanelLayout(QWidget& Panel, QLabel& Description, WrappingButton& ScanButton,
                         WrappingButton& RemoveButton)
    : QLayout(&Panel), m_description(Description), m_scanButton(ScanButton),
      m_removeButton(RemoveButton), m_descriptionOnOneLine(Description.sizeHint()) {
    setContentsMargins(0, 0, 0, 0);
    Panel.setAttribute(Qt::WA_LayoutOnEntireRect);
    for (QWidget* control :
         {static_cast<QWidget*>(&Description), static_cast<QWidget*>(&ScanButton),
          static_cast<QWidget*>(&RemoveButton)}) {
        addChildWidget(control);
        m_items.push_back(std::make_unique<QWidgetItem>(control));
    }
}

PanelLayout::~PanelLayout() = default;

// The three controls are given at construction; nothing else is laid out here.
void PanelLayout::addItem(QLayoutItem* Item) {
    // A layout owns the items it is given, so a refused one would leak if it were just ignored.
    delete Item;
}

QLayoutItem* PanelLayout::itemAt(int Index) const {
    return Index >= 0 && Index < count() ? m_items[Index].get() : nullptr;
}

QLayoutItem* PanelLayout::takeAt(int Index) {
    if (Index < 0 || Index >= count())
        return nullptr;
    // Released, not destroyed: by QLayout's contract the caller owns the item from here.
    QLayoutItem* taken = m_items[Index].release();
    m_items.erase(m_items.begin() + Index);
    return taken;
}

int PanelLayout::count() const {
    return static_cast<int>(m_items.size());
}

// The controls stand on the panel's whole rect, its frame included, as the form puts them (see
// the constructor); Qt adds the frame to what the layout asks for, so it is taken off here.
QSize PanelLayout::sizeHint() const {
    return QSize(kUsualWidth, kUsualHeight).shrunkBy(parentWidget()->contentsMargins());
}

QSize PanelLayout::minimumSize() const {
    const QMargins frame = parentWidget()->contentsMargins();
    return {0, kUsualHeight - frame.top() - frame.bottom()};
}

int PanelLayout::heightForWidth(int Width) const {
    const QMargins frame = parentWidget()->contentsMargins();
    // With a frame of 1 pixel all round, a Width of 478 is arranged as 480, and a height of 120 is
    // returned as 118.
    return ArrangePanel(Width + frame.left() + frame.right(), Texts()).Height - frame.top() -
           frame.bottom();
}

void PanelLayout::setGeometry(const QRect& Rect) {
    QLayout::setGeometry(Rect);
    // Rect includes the frame, so nothing is added to its width here, unlike in heightForWidth.
    const PanelGeometry placed = ArrangePanel(Rect.width(), Texts());
    // Changed only when it changes: each change asks for a new layout.
    if (m_description.wordWrap() != placed.DescriptionWraps)
        m_description.setWordWrap(placed.DescriptionWraps);
    m_description.setGeometry(placed.Description.translated(Rect.topLeft()));
    m_scanButton.setGeometry(placed.ScanButton.translated(Rect.topLeft()));
    m_removeButton.setGeometry(placed.RemoveButton.translated(Rect.topLeft()));
}

PanelTexts PanelLayout::Texts() const {
    const QLabel& description = m_description;
    return {m_descriptionOnOneLine,
            [&description](int Width) {
                // Measured from font and text: the label's own answer depends on whether its word
                // wrap is on at the moment, and this height is needed before that is settled.
                return description.fontMetrics()
                    .boundingRect(QRect(0, 0, Width, QWIDGETSIZE_MAX),
                                  Qt::AlignLeft | Qt::TextWordWrap, description.text())
                    .height();
            },
            [this](int Width) { return m_scanButton.heightForWidth(Width); },
            [this](int Width) { return m_removeButton.heightForWidth(Width); }};
}
