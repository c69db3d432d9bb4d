/*
 * Builds a card of clickable rows for an anchor box on top of an overlay and finishes with the
 * index of the clicked row. The constructor creates the widgets once from the given rows;
 * layoutContent() then places the card for the current overlay size and cuts the labels to fit.
 * The anchor is mapped to the host's coordinates at construction and not followed afterwards.
 * rowButton() and layoutContent() use the same padding, icon size and gap from the shared style,
 * and must keep doing so for the cut text to match its space.
 */
#include "components/common/nuvo_anchored_menu.h"

#include "components/common/anchored_menu_geometry.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_menu_style.h"
#include "constants/theme/nuvo_css.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPushButton *rowButton(const NuvoAnchoredMenuRow &row, QWidget *parent)
{
    const NuvoMenuStyle &style = NuvoMenuStyle::standard();
    auto *button = new QPushButton(parent);
    if (!row.key.isEmpty())
        button->setObjectName(row.key);
    // The button has no text of its own, since a child label draws it, so the name has to be given
    // here.
    button->setAccessibleName(row.label);
    button->setFixedHeight(style.rowHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 0;"
                                         " padding: 0 %1px; text-align: left; }"
                                         " QPushButton:hover, QPushButton:pressed { background-color: %2; }")
                              .arg(style.rowHorizontalPadding)
                              .arg(nuvoCssColor(style.hover)));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(style.rowHorizontalPadding, 0, style.rowHorizontalPadding, 0);
    layout->setSpacing(style.iconGap);
    auto *icon = new NuvoLabel(button);
    icon->setFixedSize(style.iconSize, style.iconSize);
    icon->setPixmap(row.icon.pixmap(style.iconSize, style.iconSize));
    // The icon and the label let the mouse through, so hovering and clicking over them goes to the
    // button.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    auto *label = new NuvoLabel(button);
    label->setObjectName(QStringLiteral("nuvo-menu-label"));
    label->setFont(style.rowLabel.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.foreground)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setText(row.label);
    // layoutContent() overwrites the visible text with a shortened one; the full text is kept so
    // that a wider card can show more of it again.
    label->setProperty("fullText", row.label);
    // Ignoring the text's own width keeps a long label from forcing the row wider than the card.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label, 1);
    return button;
}

} // namespace

NuvoAnchoredMenu::NuvoAnchoredMenu(QWidget *anchor, const QList<NuvoAnchoredMenuRow> &rows, const QString &surfaceKey)
    : NuvoAnchoredMenu(anchor, anchor ? anchor->rect() : QRect(), rows, surfaceKey)
{
}

NuvoAnchoredMenu::NuvoAnchoredMenu(
    QWidget *within, const QRect &box, const QList<NuvoAnchoredMenuRow> &rows, const QString &surfaceKey)
    : NuvoOverlay(within, NuvoMenuStyle::standard().barrier)
    , m_count(int(rows.size()))
{
    const NuvoMenuStyle &style = NuvoMenuStyle::standard();
    setObjectName(QStringLiteral("nuvo-anchored-menu"));
    // mapTo() needs the host to be an ancestor of the widget. Without a widget or a host the
    // anchor stays a null rectangle.
    if (within && host())
        m_anchor = QRect(within->mapTo(host(), box.topLeft()), box.size());

    m_card = new QFrame(this);
    m_card->setObjectName(surfaceKey.isEmpty() ? QStringLiteral("nuvo-anchored-menu-surface") : surfaceKey);
    // The selector names the card because labels and dividers are QFrames too and would otherwise
    // pick up its background and corners. A surface key must therefore be usable as a style sheet
    // ID.
    m_card->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border-radius: %3px; }")
                              .arg(m_card->objectName(), nuvoCssColor(style.surface))
                              .arg(style.cornerRadius));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(style.shadow);
    shadow->setBlurRadius(style.elevation * 2);
    shadow->setOffset(0, style.elevation / 2);
    m_card->setGraphicsEffect(shadow);
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(m_card);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    cardLayout->addWidget(m_scroll);

    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame(list);
            divider->setObjectName(QStringLiteral("nuvo-menu-divider"));
            divider->setFixedHeight(style.dividerHeight);
            divider->setStyleSheet(QStringLiteral("background-color: %1;").arg(nuvoCssColor(style.divider)));
            layout->addWidget(divider);
        }
        QPushButton *button = rowButton(rows.at(i), list);
        // The index counts rows and not dividers, so it matches the caller's list. A click that
        // arrives after the menu has finished, or while it is hidden, is dropped.
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (!isFinished() && isVisible())
                finish(i);
        });
        layout->addWidget(button);
    }
    m_scroll->setWidget(list);
}

QRect NuvoAnchoredMenu::contentRect() const
{
    // The shadow is drawn outside the card's geometry and is not part of this rectangle.
    return m_card->geometry();
}

void NuvoAnchoredMenu::layoutContent()
{
    if (!m_card)
        return;
    AnchoredMenuGeometry geometry;
    geometry.anchor = m_anchor;
    geometry.available = size();
    geometry.entryCount = m_count;
    m_card->setGeometry(geometry.card());
    // Labels are cut with an ellipsis in the width left beside the icon.
    const NuvoMenuStyle &style = NuvoMenuStyle::standard();
    // Must come after setGeometry(), as it reads the card's new width. For a 200-pixel card with a
    // padding of 12, an 18-pixel icon and a gap of 10, 200 - 24 - 18 - 10 leaves 148; a card too
    // narrow for these gives 0.
    const int labelWidth
        = std::max(0, m_card->width() - 2 * style.rowHorizontalPadding - style.iconSize - style.iconGap);
    for (QLabel *label : m_card->findChildren<QLabel *>(QStringLiteral("nuvo-menu-label")))
        label->setText(label->fontMetrics().elidedText(label->property("fullText").toString(), Qt::ElideRight, labelWidth));
}
