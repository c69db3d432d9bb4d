/*
 * Assembles a square button out of child widgets: a plus and a caption inside a dashed border. The
 * button itself paints nothing and only supplies clicks and the enabled state. A graphics effect
 * on the button fades the children together when that state changes.
 */
#include "pages/mine/feedback_upload_tile.h"

#include "components/common/nuvo_label.h"
#include "components/mine/dashed_border.h"
#include "components/mine/support_page_style.h"
#include "constants/theme/nuvo_css.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

FeedbackUploadTile::FeedbackUploadTile(QWidget *parent)
    : QAbstractButton(parent)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    setObjectName(QStringLiteral("help-feedback-upload"));
    // The button text is not painted by the button; the caption label below reads it through
    // text().
    setText(QStringLiteral("上传截图"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(style.tileSize, style.tileSize);

    auto *content = new QWidget;
    // Without this attribute here and on the border, the children would take the mouse presses and
    // the button would not be clicked.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignCenter);
    auto *plus = new NuvoLabel(QStringLiteral("+"), content);
    QFont plusFont = style.tileLabel.font;
    plusFont.setPixelSize(style.plusIconSize);
    plus->setFont(plusFont);
    plus->setAlignment(Qt::AlignCenter);
    auto *label = new NuvoLabel(text(), content);
    label->setFont(style.tileLabel.font);
    label->setAlignment(Qt::AlignCenter);
    for (QLabel *line : { plus, label }) {
        line->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.tileLabel.color)));
        column->addWidget(line);
    }
    m_border = new DashedBorder(content, style.accent, style.dashRadius, this);
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_border);
    // The children paint themselves, so fading them needs an effect on the whole widget. The
    // widget owns the effect.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
}

QSize FeedbackUploadTile::sizeHint() const
{
    const int size = SupportPageStyle::standard().tileSize;
    return QSize(size, size);
}

// QAbstractButton leaves paintEvent pure virtual, so an empty override is still required.
void FeedbackUploadTile::paintEvent(QPaintEvent *)
{
    // The dashed border child draws the tile.
}

void FeedbackUploadTile::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // The cast gives null while no opacity effect is installed, so an early enabled change is
        // ignored.
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect()))
            fade->setOpacity(isEnabled() ? 1.0 : SupportPageStyle::standard().inertTileOpacity);
    }
}
