/*
 * Builds the image results as a column of day headings, each followed by a grid three tiles wide.
 * setContent() groups the messages by local day, asks tileFor() for a picture or a text note per
 * message, and records the tiles in m_tiles. sizeTiles() then gives those tiles one square size
 * derived from the widget's width, and resizeEvent() repeats that step whenever the width changes.
 */
#include "pages/messages/recent_message_search_page_images.h"

#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_thumbnail_image.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/messages/recent_message_search_page_style.h"
#include "utils/image_urls.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The label is returned without a parent; the caller's layout or setParent() takes it over.
QLabel *searchImageNote(const QString &text)
{
    const RecentMessageSearchPageStyle &style = RecentMessageSearchPageStyle::standard();
    auto *label = new NuvoLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(style.note.font);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2;")
                             .arg(nuvoCssColor(style.note.color), nuvoCssColor(style.tileFill)));
    return label;
}

// "图片已失效" with a retry button in the top right corner.
QWidget *searchImageFailure(std::function<void()> retry)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("search-image-failed"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(searchImageNote(RecentMessageSearchPageImages::kExpiredText), 0, 0);
    auto *again = new QPushButton(QStringLiteral("重试"), box);
    again->setObjectName(QStringLiteral("search-image-retry"));
    NuvoTheme::setButtonKind(again, NuvoButtonKind::Text);
    // Shares cell 0, 0 with the note, so the button lies over the note's top right corner instead
    // of taking space beside it.
    grid->addWidget(again, 0, 0, Qt::AlignTop | Qt::AlignRight);
    // The retry function is captured by value because it must outlive this call. With box as the
    // context object, the connection ends when the box is destroyed.
    QObject::connect(again, &QPushButton::clicked, box, [retry] { retry(); });
    return box;
}

} // namespace

RecentMessageSearchPageImages::RecentMessageSearchPageImages(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("recent-message-search-images"));
    m_column = new QVBoxLayout(this);
    const RecentMessageSearchPageStyle &style = RecentMessageSearchPageStyle::standard();
    m_column->setContentsMargins(style.pageInset, style.gap, style.pageInset, style.gap);
    m_column->setSpacing(style.gap);
}

QStringList RecentMessageSearchPageImages::dayHeadings() const
{
    return m_days;
}

// An outdated session is reported before a refused message, so a tile that fails both checks shows
// kNotCurrentText. In either case no thumbnail is created and no image URL is handed on. The tile
// has no parent yet; setContent() sets it.
QWidget *RecentMessageSearchPageImages::tileFor(const ImMessage &message, bool current, bool allowed)
{
    if (!current)
        return searchImageNote(kNotCurrentText);
    if (!allowed)
        return searchImageNote(kNotAllowedText);
    // A message without image content gets an empty one, so it still yields a tile and keeps its
    // place in the grid.
    const ImImageContent image = message.image.value_or(ImImageContent {});
    auto *thumbnail = new NuvoThumbnailImage;
    thumbnail->setFit(NuvoBoxFit::Cover);
    thumbnail->setErrorBuilder(searchImageFailure);
    thumbnail->setUrls(image.url, image.thumbnailUrl.value_or(QString()));
    auto *preview = new NuvoImagePreview(thumbnail, image.previewUrl());
    preview->setObjectName(QStringLiteral("search-image-") + message.id);
    preview->setProperty("previewIdentity", firstNonBlankImageUrl(QList<std::optional<QString>> { image.url, image.thumbnailUrl }));
    return preview;
}

void RecentMessageSearchPageImages::setContent(
    const QList<ImMessage> &results, bool current, const std::function<bool(const ImMessage &)> &allowed)
{
    const RecentMessageSearchPageStyle &style = RecentMessageSearchPageStyle::standard();
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *layout = item->layout())
            delete layout;
        delete item;
    }
    m_tiles.clear();
    m_days.clear();
    // Days in the order of their first result; within a day, result order.
    QList<QPair<QString, QList<ImMessage>>> days;
    for (const ImMessage &message : results) {
        // The day is taken in local time, so two messages sent minutes apart around local midnight
        // fall under different headings.
        const QString day = message.sentAt.toLocalDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        // Results for days A, B, A give two groups: A with the first and third message, then B
        // with the second. Equal days need not be adjacent.
        auto at = std::find_if(days.begin(), days.end(), [&day](const auto &entry) { return entry.first == day; });
        if (at == days.end()) {
            days.append({ day, {} });
            // Appending can reallocate the list and invalidate the iterator, so it is taken again
            // from the new end.
            at = days.end() - 1;
        }
        at->second.append(message);
    }
    for (const auto &[day, messages] : days) {
        m_days << day;
        auto *heading = new NuvoLabel(day, this);
        heading->setFont(style.dayHeading.font);
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.dayHeading.color)));
        m_column->addWidget(heading);
        auto *grid = new QGridLayout;
        grid->setSpacing(style.tileGap);
        for (qsizetype i = 0; i < messages.size(); ++i) {
            // allowed is called for each message even when current is false, so it must hold a
            // function whenever there are results.
            QWidget *tile = tileFor(messages.at(i), current, allowed(messages.at(i)));
            tile->setParent(this);
            // Fills row by row: the fifth picture, i = 4, goes to row 1, column 1.
            grid->addWidget(tile, int(i / 3), int(i % 3));
            m_tiles.append(tile);
        }
        // Stretching all three columns, used or not, keeps a day's single picture in the left
        // third.
        for (int column = 0; column < 3; ++column)
            grid->setColumnStretch(column, 1);
        m_column->addLayout(grid);
        m_column->addSpacing(style.dayGap);
    }
    m_column->addStretch(1);
    // The new tiles have no fixed size yet, and no resize event need follow when only the content
    // changes.
    sizeTiles();
}

void RecentMessageSearchPageImages::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizeTiles();
}

void RecentMessageSearchPageImages::sizeTiles()
{
    const RecentMessageSearchPageStyle &style = RecentMessageSearchPageStyle::standard();
    // Two page insets and the two gaps between three tiles come off first. A width of 360 leaves
    // 360 - 32 - 8 = 320, so tiles of 106; a width of 150 would give 36 and is raised to 40.
    const int room = width() - 2 * style.pageInset - 2 * style.tileGap;
    const int side = std::max(40, room / 3);
    for (QWidget *tile : m_tiles)
        tile->setFixedSize(side, side);
}
