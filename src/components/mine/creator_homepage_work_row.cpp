/*
 * Builds one row for a work: an optional thumbnail, title over statistics, two move buttons and a
 * remove button. The row changes no order and removes nothing; each button emits a signal carrying
 * the work's id, and the owner acts on it. Content is read only in the constructor, so the flags
 * for moving and enabling must be right when the row is made.
 */
#include "components/mine/creator_homepage_work_row.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/mine/creator_homepage_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CreatorHomepageWorkRow::CreatorHomepageWorkRow(CreatorHomepageWorkRowContent content, QWidget *parent)
    : QWidget(parent)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    setObjectName(content.key);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(s.rowGap);
    if (content.showCover) {
        auto *cover = new QWidget;
        cover->setFixedSize(s.workThumb);
        // The attribute makes the widget draw the ground given by its style sheet.
        cover->setAttribute(Qt::WA_StyledBackground);
        cover->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(nuvoCssColor(s.placeholderGround)));
        auto *holder = new QVBoxLayout(cover);
        holder->setContentsMargins(0, 0, 0, 0);
        if (!content.coverUrl.isEmpty()) {
            NuvoNetworkImageOptions options;
            options.fit = NuvoBoxFit::Cover;
            // The cache size is twice the thumbnail's: 72 by 48 asks for 144 by 96.
            options.cacheWidth = s.workThumb.width() * 2;
            options.cacheHeight = s.workThumb.height() * 2;
            auto *image = new NuvoNetworkImage(options, cover);
            image->setUrl(content.coverUrl);
            holder->addWidget(image);
        } else {
            auto *icon = new NuvoLabel;
            icon->setAlignment(Qt::AlignCenter);
            icon->setPixmap(NuvoIcons::icon(NuvoIconShape::Landscape, s.muted, s.iconSize).pixmap(s.iconSize, s.iconSize));
            holder->addWidget(icon);
        }
        row->addWidget(cover);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new NuvoLabel;
    title->setFont(s.body.font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.ink)));
    // Titles have two modes: above one line they wrap under a height limit, otherwise they are
    // elided to a single line.
    title->setWordWrap(content.titleLines > 1);
    if (content.titleLines > 1) {
        title->setText(content.title);
        // Lines beyond the limit are cut off by the height. With a line spacing of 20 and two
        // lines the limit is 42, the 2 being spare pixels.
        title->setMaximumHeight(QFontMetrics(s.body.font).lineSpacing() * content.titleLines + 2);
    } else {
        // The cut is measured with the label's own font at a fixed 220 pixels, not at the row's
        // real width.
        title->setText(QFontMetrics(s.body.font).elidedText(content.title, Qt::ElideRight, 220));
    }
    // The tooltip carries the full title, since either mode may hide its end.
    title->setToolTip(nuvoPlainToolTip(content.title));
    // The title gives way to the buttons: a narrow window elides it instead of widening the row.
    title->setMinimumWidth(1);
    // Ignored makes the layout disregard the text's width hint; the stretch given to the text
    // column then hands the title whatever space is left.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    auto *stats = new NuvoLabel(content.stats);
    stats->setFont(s.small.font);
    stats->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.muted)));
    texts->addWidget(stats);
    row->addLayout(texts, 1);
    // Each call appends its button to the row at once, so the order of the calls below is the
    // order from left to right.
    const auto textButton = [&](const QString &label, bool enabled) {
        auto *button = new QPushButton(label);
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
        // Both flags must hold: a row disabled as a whole blocks moving even where canMoveUp or
        // canMoveDown is true.
        button->setEnabled(enabled && content.enabled);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
        return button;
    };
    m_up = textButton(QStringLiteral("上移"), content.canMoveUp);
    m_up->setToolTip(QStringLiteral("拖动调整顺序"));
    m_down = textButton(QStringLiteral("下移"), content.canMoveDown);
    m_down->setToolTip(QStringLiteral("拖动调整顺序"));
    m_remove = new QPushButton;
    m_remove->setObjectName(content.removeKey);
    m_remove->setToolTip(nuvoPlainToolTip(content.removeTip));
    m_remove->setFlat(true);
    m_remove->setIcon(NuvoIcons::icon(NuvoIconShape::Close, s.muted, s.iconSize));
    m_remove->setFixedSize(s.controlSize, s.controlSize);
    // Removing depends on the row's own flag alone, so a work that can move neither way can still
    // be removed.
    m_remove->setEnabled(content.enabled);
    m_remove->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_remove);
    // The id is copied because content is a constructor parameter and is gone by the time a button
    // is clicked; the lambdas must not refer to it.
    const qint64 id = content.postId;
    connect(m_remove, &QPushButton::clicked, this, [this, id] { Q_EMIT removeClicked(id); });
    connect(m_up, &QPushButton::clicked, this, [this, id] { Q_EMIT moveUpClicked(id); });
    connect(m_down, &QPushButton::clicked, this, [this, id] { Q_EMIT moveDownClicked(id); });
}
