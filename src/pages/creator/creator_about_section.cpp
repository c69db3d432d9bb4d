/*
 * Fills a creator's "about" tab with a column of cards: introduction and interests, achievement
 * tiles, contact rows, and a message button for visitors. setContent() rebuilds the whole column
 * from one detail object, using the file's helpers for labels, titles, tiles and cards, which take
 * their sizes and colours from the shared style. The section performs no navigation itself: clicks
 * leave it as signals for the owner to handle.
 */
#include "pages/creator/creator_about_section.h"

#include "api/creator/creator_detail.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_label.h"
#include "components/creator/creator_achievement_tiles.h"
#include "components/creator/creator_detail_labels.h"
#include "components/creator/creator_detail_style.h"
#include "components/mine/mine_section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns a text style into style sheet declarations without a selector, so callers can append more.
// HexArgb keeps the colour's alpha, which the default name() drops. The font must be sized in
// pixels, as pixelSize() is -1 for one sized in points.
QString creatorAboutCss(const NuvoTextStyle &style)
{
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
        .arg(style.color.name(QColor::HexArgb))
        .arg(style.font.pixelSize())
        .arg(style.font.weight());
}

// Creator-supplied text passes through here, so the format is fixed to plain text and markup in it
// shows literally. Pass wrap as false for short text that should stay on one line.
QLabel *creatorAboutLabel(const QString &text, const NuvoTextStyle &style, bool wrap = true)
{
    auto *label = new NuvoLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setStyleSheet(creatorAboutCss(style));
    return label;
}

// A short accent bar before the card's title.
QWidget *creatorAboutTitle(const QString &title)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(s.rowGap);
    auto *bar = new QWidget;
    // The bar is as tall as the title's font size, so it scales with the title; the 2px radius is
    // half its width and rounds the ends.
    bar->setFixedSize(4, s.cardTitle.font.pixelSize());
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(s.accent.name()));
    layout->addWidget(bar);
    layout->addWidget(creatorAboutLabel(title, s.cardTitle, false), 1);
    return row;
}

QWidget *creatorAboutTile(const QString &label, const QString &value)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("creator-about-tile"));
    // A plain QWidget used as a styled box needs this attribute for its style sheet background to
    // be painted. The id selector below keeps the background and radius off the labels inside the
    // tile.
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(QStringLiteral("#creator-about-tile { background: %1; border-radius: %2px; }")
                            .arg(s.background.name())
                            .arg(s.tagRadius * 2));
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(s.cardPadding, s.rowGap, s.cardPadding, s.rowGap);
    layout->addWidget(creatorAboutLabel(label, s.small, false));
    layout->addWidget(creatorAboutLabel(value, s.stat, false));
    return tile;
}

// Wraps the widgets in a card with the section's margins. Half a row gap goes above and half
// below, so two stacked cards end up one gap apart: a gap of 8 gives 4 + 4.
MineSectionCard *creatorAboutCard(QList<QWidget *> children)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    MineSectionCardOptions options;
    options.children = std::move(children);
    options.margin = QMargins(s.listPadding, s.rowGap / 2, s.listPadding, s.rowGap / 2);
    options.contentInset = QMargins(s.cardPadding, s.cardPadding, s.cardPadding, s.cardPadding);
    options.cornerRadius = s.cardRadius;
    return new MineSectionCard(options);
}

} // namespace

CreatorAboutSection::CreatorAboutSection(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("creator-about-section"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, CreatorDetailStyle::standard().rowGap, 0, CreatorDetailStyle::standard().footerSpace);
    m_column->setSpacing(0);
}

// Replaces everything shown, so it can be called again with new details. isOwner only decides
// whether the message button is added.
void CreatorAboutSection::setContent(const CreatorDetail &detail, bool isOwner)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    // Empties the column, including the stretch added at the end of the previous call. That item
    // has no widget, and deleting the null pointer it returns does nothing.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const CreatorSummary &summary = detail.summary;

    QList<QWidget *> intro { creatorAboutTitle(QStringLiteral("TA的介绍")),
        creatorAboutLabel(summary.intro.isEmpty() ? QStringLiteral("这个 UP 主还没有填写简介") : summary.intro, s.body) };
    if (!summary.mainInterests.isEmpty()) {
        // Chips that do not fit beside each other wrap onto further rows.
        auto *chips = new NuvoFlowRow(s.rowGap);
        chips->setObjectName(QStringLiteral("creator-about-interests"));
        for (const CreatorTaxonomyItem &interest : summary.mainInterests) {
            QLabel *chip = creatorAboutLabel(interest.name, s.small, false);
            // A second setStyleSheet() replaces the first, so the text style is repeated before
            // the chip's own rules. The later color declaration wins over the one in the repeated
            // part. The two-argument arg() fills %1 and %2 together, and the next calls fill %3
            // and %4.
            chip->setStyleSheet(creatorAboutCss(s.small)
                + QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: 2px %4px;")
                      .arg(s.accentPale.name(), s.accent.name())
                      .arg(s.tagRadius)
                      .arg(s.tagPadding));
            chip->setObjectName(QStringLiteral("creator-about-interest"));
            chips->addItem(chip);
        }
        intro.append(chips);
    }
    m_column->addWidget(creatorAboutCard(intro));

    auto *tiles = new CreatorAchievementTiles;
    tiles->setObjectName(QStringLiteral("creator-about-achievements"));
    tiles->setLead(creatorAboutTile(QStringLiteral("入驻时间"), CreatorDetailLabels::monthLabel(summary.startedAt)));
    tiles->addTile(creatorAboutTile(QStringLiteral("累计作品"), QString::number(summary.postCount)));
    tiles->addTile(creatorAboutTile(QStringLiteral("精选推荐"), QString::number(summary.featuredCount)));
    m_column->addWidget(creatorAboutCard({ creatorAboutTitle(QStringLiteral("创作成就")), tiles }));

    // Without this test a creator with no contacts would get a card holding just a title.
    if (summary.contacts.hasAny()) {
        QList<QWidget *> rows { creatorAboutTitle(QStringLiteral("联系方式")) };
        const std::pair<QString, QString> contacts[] = {
            { QStringLiteral("微博"), summary.contacts.weibo },
            { QStringLiteral("小红书"), summary.contacts.xiaohongshu },
            { QStringLiteral("哔哩哔哩"), summary.contacts.bilibili },
        };
        for (const auto &[label, text] : contacts) {
            // Blank entries are skipped one by one, so a creator with a single account gets a
            // single row.
            if (text.trimmed().isEmpty())
                continue;
            auto *button = new QPushButton(label + QStringLiteral("  ") + text);
            button->setObjectName(QStringLiteral("creator-contact-row"));
            button->setFlat(true);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(creatorAboutCss(s.body) + QStringLiteral("text-align: left; padding: 4px 0; border: none;"));
            // text refers into the local contacts array, which is gone by the time of a click, so
            // the handler keeps its own copy. The signal carries the entry exactly as stored,
            // without trimming.
            const QString link = text;
            connect(button, &QPushButton::clicked, this, [this, link] { Q_EMIT contactActivated(link); });
            rows.append(button);
        }
        m_column->addWidget(creatorAboutCard(rows));
    }

    if (!isOwner) {
        auto *send = new QPushButton(QStringLiteral("发送私信"));
        send->setObjectName(QStringLiteral("creator-send-message"));
        send->setCursor(Qt::PointingHandCursor);
        // Needs both the permission flag and a usable chat id. A missing id becomes an empty
        // string, and one made only of spaces is trimmed to empty, so either leaves the button
        // visible but disabled.
        send->setEnabled(detail.canStartDirectChat && !detail.imUserId.value_or(QString()).trimmed().isEmpty());
        send->setMinimumHeight(s.pillHeight + s.rowGap);
        // The radius is half the minimum height, which gives fully rounded ends: a pill height of
        // 36 and a gap of 8 would make 44 and a radius of 22.
        send->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                                           "font-size: %4px; font-weight: 600; }"
                                           "QPushButton:disabled { background: %5; }")
                                .arg(s.accent.name(), s.onCover.name())
                                .arg((s.pillHeight + s.rowGap) / 2)
                                .arg(s.body.font.pixelSize())
                                .arg(s.muted.name()));
        connect(send, &QPushButton::clicked, this, &CreatorAboutSection::sendMessageRequested);
        auto *holder = new QWidget;
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(s.listPadding, s.rowGap, s.listPadding, 0);
        layout->addWidget(send);
        m_column->addWidget(holder);
    }
    // Takes up spare height so that the cards stay at the top when the content is short.
    m_column->addStretch(1);
}
