#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The text of a post on its detail screen, shown in chunks of bounded length: one chunk at first and one more
// for each press of "继续阅读". A body may be megabytes long, and laying all of it out in one label holds the
// UI loop for minutes; so each chunk is its own plain-text label and only the chunks shown are ever laid out.
class PostDetailText final : public QWidget {
    Q_OBJECT

public:
    // UTF-16 units of one chunk (cut earlier at a line break near its end or at a character boundary).
    static constexpr qsizetype kChunkLimit = 4000;

    explicit PostDetailText(const NuvoTextStyle &style, QWidget *parent = nullptr);

    // Shows the first chunk of a new text; the same text again keeps the chunks shown.
    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    // Shows the next chunk, when one is left.
    void showMore();
    // UTF-16 units of the text shown so far: the chunks together are the text's first shownLength() units.
    [[nodiscard]] qsizetype shownLength() const { return m_shown; }
    [[nodiscard]] QList<QLabel *> chunks() const { return m_chunks; }
    // "继续阅读": shown while some of the text is not.
    [[nodiscard]] QPushButton *moreButton() const { return m_more; }

private:
    void addChunk();
    void clearChunks();

    const NuvoTextStyle m_style;
    QString m_text;
    qsizetype m_shown = 0;
    QVBoxLayout *m_column = nullptr;
    QList<QLabel *> m_chunks;
    QPushButton *m_more = nullptr;
};
