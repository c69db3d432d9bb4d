/*
 * Makes a button whose whole look comes from child widgets: a dashed border around a plus and a
 * label. The button's own painting is left empty, and the children let the mouse through so that
 * it still receives the clicks. Enabling or disabling it arrives in changeEvent(), which sets the
 * opacity of the effect installed by the constructor.
 */
#include "components/mine/creator_portfolio_add_tile.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/mine/creator_application_style.h"
#include "components/mine/dashed_border.h"
#include "components/mine/support_page_style.h"
#include "constants/theme/nuvo_css.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

CreatorPortfolioAddTile::CreatorPortfolioAddTile(QWidget *parent)
    : QAbstractButton(parent)
{
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    setObjectName(QStringLiteral("creator-application-add-image"));
    // The button does not paint this text itself; the label below reads it back through text().
    setText(QStringLiteral("上传图片代表作品"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(s.addTileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignCenter);
    auto *plus = new NuvoLabel(content);
    plus->setPixmap(NuvoIcons::icon(NuvoIconShape::Plus, s.muted, s.addIconSize).pixmap(s.addIconSize, s.addIconSize));
    plus->setAlignment(Qt::AlignCenter);
    auto *label = new NuvoLabel(text(), content);
    label->setFont(s.addLabel.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.addLabel.color)));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(plus);
    column->addWidget(label);
    m_border = new DashedBorder(content, s.outline, s.addTileRadius, this);
    // Covers the border's children too, so a press anywhere on the tile reaches the button.
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_border);
    // The effect applies to the widget together with its children, so one opacity value fades
    // border, plus and label alike. The widget owns it.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
}

QSize CreatorPortfolioAddTile::sizeHint() const
{
    return QSize(QAbstractButton::sizeHint().width(), CreatorApplicationStyle::standard().addTileHeight);
}

void CreatorPortfolioAddTile::paintEvent(QPaintEvent *)
{
    // The dashed border child draws the tile.
}

void CreatorPortfolioAddTile::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // The cast gives null when no opacity effect is installed, and the change is then ignored.
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect()))
            fade->setOpacity(isEnabled() ? 1.0 : SupportPageStyle::standard().inertTileOpacity);
    }
}
