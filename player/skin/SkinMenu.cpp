/*
 * Draws skinned menus through one shared proxy style over Fusion, taking every piece from the
 * picture last given to it. Menus are dressed with that style, a palette and a watcher for
 * submenus. ApplyMenuSkin sets the picture and builds the palette, dress walks the existing
 * submenus, and SubmenuWatcher dresses submenus added later. The picture is shared, so each call
 * restyles every dressed menu; with a null picture, every override falls back to Fusion.
 */
#include "skin/SkinMenu.h"

#include <QActionEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace orvel::skin {

namespace {
// Width of the left image column; the 20-pixel-wide column pieces of the picture are stretched to
// it.
constexpr int kImageColumn = 26; // the menus' image column
// Alpha, out of 255, for dimmed disabled text.
constexpr int kDimmedAlpha = 110;
} // namespace

SkinMenuStyle::SkinMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

SkinMenuStyle& skinMenuStyle() {
    static SkinMenuStyle* style = new SkinMenuStyle; // lives as long as the menus it dresses
    return *style;
}

void SkinMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    // The whole panel gets the stretched background piece, then the column piece over its left 26
    // pixels. With a picture, the menu frame is not drawn.
    if (element == PE_PanelMenu && !picture_.isNull()) {
        painter->drawImage(option->rect, picture_, QRect(20, 0, 60, 20));
        painter->drawImage(
            QRect(option->rect.left(), option->rect.top(), kImageColumn, option->rect.height()),
            picture_, QRect(0, 0, 20, 20));
        return;
    }
    if (element == PE_FrameMenu && !picture_.isNull())
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SkinMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item || picture_.isNull()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect r = item->rect;
    const QRect column(r.left(), r.top(), kImageColumn, r.height());
    const QRect rest(r.left() + kImageColumn, r.top(), r.width() - kImageColumn, r.height());
    // Separators draw the 5-pixel-tall pieces at y 40, matching the height sizeFromContents gives
    // them.
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->drawImage(column, picture_, QRect(0, 40, 20, 5));
        painter->drawImage(rest, picture_, QRect(20, 40, 60, 5));
        return;
    }
    // Only enabled items show the highlight, which is drawn across the whole item with white text.
    const bool highlighted = (item->state & State_Selected) && (item->state & State_Enabled);
    if (highlighted) {
        painter->drawImage(r, picture_, QRect(0, 20, 80, 19));
    } else {
        painter->drawImage(column, picture_, QRect(0, 0, 20, 20));
        painter->drawImage(rest, picture_, QRect(20, 0, 60, 20));
    }
    const QPalette& pal = item->palette;
    const QColor text = (item->state & State_Enabled)
                            ? pal.color(QPalette::Active, QPalette::Text)
                            : pal.color(QPalette::Disabled, QPalette::Text);
    painter->setPen(highlighted ? QColor(Qt::white) : text);
    // A checked item shows a filled dot of radius 3 in the column instead of its icon.
    if (item->checked) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(painter->pen().color());
        painter->drawEllipse(QPointF(column.center()) + QPointF(0.5, 0.5), 3, 3);
    } else if (!item->icon.isNull()) {
        item->icon.paint(painter, column.adjusted(5, 2, -5, -2));
    }
    QString label = item->text;
    QString shortcut;
    // Text after a tab is the shortcut, aligned right: Open, a tab, then Ctrl+O draws Open on the
    // left and Ctrl+O on the right.
    if (const int tab = label.indexOf(QLatin1Char('\t')); tab >= 0) {
        shortcut = label.mid(tab + 1);
        label = label.left(tab);
    }
    const QRect textRect = rest.adjusted(6, 0, -8, 0);
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, label);
    if (!shortcut.isEmpty())
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, shortcut);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        const int cx = r.right() - 8, cy = r.center().y();
        painter->setRenderHint(QPainter::Antialiasing);
        // The brush takes the pen colour before the pen is cleared, so the submenu arrow is filled
        // in the text colour with no outline.
        painter->setBrush(painter->pen().color());
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(
            QPolygon({QPoint(cx - 2, cy - 4), QPoint(cx + 2, cy), QPoint(cx - 2, cy + 4)}));
    }
}

QSize SkinMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type == CT_MenuItem && item && !picture_.isNull()) {
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return {s.width(), 5};
        // Items widen by the column and are at least 20 pixels tall, the height of the picture's
        // item pieces.
        return {s.width() + kImageColumn, std::max(s.height(), 20)};
    }
    return s;
}

int SkinMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const {
    // With no panel width or margins, the picture reaches the menu's edges.
    if (!picture_.isNull() &&
        (metric == PM_MenuPanelWidth || metric == PM_MenuHMargin || metric == PM_MenuVMargin))
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

namespace {

void dress(QMenu* menu, const QPalette& palette);

// Menus that gain a submenu after they were dressed (plug-in lists, menus filled while the
// player runs) dress it like themselves.
class SubmenuWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged) {
            auto* menu = qobject_cast<QMenu*>(watched);
            QMenu* sub = static_cast<QActionEvent*>(event)->action()->menu<QMenu*>();
            // A submenu already on the skin style is left alone; a new one takes the parent's
            // palette. Returning false lets the menu handle the event as usual.
            if (menu && sub && sub->style() != &skinMenuStyle())
                dress(sub, menu->palette());
        }
        return false;
    }
};

SubmenuWatcher& submenuWatcher() {
    static SubmenuWatcher* watcher = new SubmenuWatcher; // lives as long as the style
    return *watcher;
}

void dress(QMenu* menu, const QPalette& palette) {
    menu->setStyle(&skinMenuStyle());
    menu->setPalette(palette);
    menu->installEventFilter(&submenuWatcher());
    for (QAction* a : menu->actions())
        if (QMenu* sub = a->menu<QMenu*>())
            dress(sub, palette);
}

} // namespace

// A null menu returns before the picture is set, so the shared picture stays as it was.
void ApplyMenuSkin(QMenu* menu, const QImage& picture, const QColor& text, const QColor& disabled) {
    if (!menu)
        return;
    skinMenuStyle().setPicture(picture);
    // Without a disabled colour, disabled items show the text colour dimmed over the picture
    // (the style's own disabled grey can be brighter than the skin's text on a dark picture).
    QColor dimmed = disabled;
    if (!dimmed.isValid() && text.isValid()) {
        dimmed = text;
        dimmed.setAlpha(kDimmedAlpha);
    }
    QPalette pal = menu->palette();
    // Text is set for active and inactive menus, and disabled items get the dimmed colour. With
    // both colours invalid, the palette's roles are left untouched.
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        if (text.isValid()) {
            pal.setColor(QPalette::Active, role, text);
            pal.setColor(QPalette::Inactive, role, text);
        }
        if (dimmed.isValid())
            pal.setColor(QPalette::Disabled, role, dimmed);
    }
    dress(menu, pal);
}

} // namespace orvel::skin
