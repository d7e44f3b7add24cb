#pragma once

#include <QLayout>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class WrappingButton;

// Where the panel's controls stand at one width, in logical pixels.
struct PanelGeometry {
    QRect Description;
    QRect ScanButton;
    QRect RemoveButton;
    int Height = 0;
    bool DescriptionWraps = false;
};

// What the arrangement measures of the controls: the description on one line, and the height of
// each text wrapped within a width.
struct PanelTexts {
    QSize DescriptionOnOneLine;
    std::function<int(int Width)> DescriptionHeight;
    std::function<int(int Width)> ScanButtonHeight;
    std::function<int(int Width)> RemoveButtonHeight;
};

// From the usual width up, the controls stand where the form puts them at 96 dpi. Narrower, the
// places and widths scale with the width, the margin right of the buttons kept; the description
// and the captions wrap where they no longer fit, and the panel grows when they need it.
PanelGeometry ArrangePanel(int Width, const PanelTexts& Texts);

// The panel's layout: ArrangePanel at the width the panel is given, its height following.
class PanelLayout final : public QLayout {
public:
    static constexpr int kUsualWidth = 987;
    static constexpr int kUsualHeight = 129;

    PanelLayout(QWidget& Panel, QLabel& Description, WrappingButton& ScanButton,
                WrappingButton& RemoveButton);
    ~PanelLayout() override;

    void addItem(QLayoutItem* Item) override;
    QLayoutItem* itemAt(int Index) const override;
    QLayoutItem* takeAt(int Index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    void setGeometry(const QRect& Rect) override;

private:
    PanelTexts Texts() const;

    QLabel& m_description;
    WrappingButton& m_scanButton;
    WrappingButton& m_removeButton;
    // Measured once, unwrapped, as the form's label sizes itself to its caption.
    QSize m_descriptionOnOneLine;
    std::vector<std::unique_ptr<QLayoutItem>> m_items;
};
