#pragma once
// Skinned pop-up menus: every item is drawn from pieces of the skin's "MENU" picture (item
// background, image column, highlighted item, separator), with the skin's text colours.
#include <QColor>
#include <QImage>
#include <QMenu>
#include <QProxyStyle>

namespace orvel::skin {

class SkinMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    SkinMenuStyle();
    void setPicture(const QImage& picture) { picture_ = picture; }
    const QImage& picture() const { return picture_; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;

private:
    QImage picture_;
};

// The one style all skinned menus share.
SkinMenuStyle& skinMenuStyle();

// Dresses `menu` and its submenus, also those added later, in the picture and colours: `text`
// for items, `disabled` for disabled items. An invalid `disabled` shows disabled items in `text`
// dimmed over the picture; an invalid `text` keeps the style's own colours.
void ApplyMenuSkin(QMenu* menu, const QImage& picture, const QColor& text, const QColor& disabled);

} // namespace orvel::skin
