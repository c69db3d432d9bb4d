#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The text of a post on its detail screen, shown in pieces of bounded length: one piece at first and one more
// for each press of "继续阅读". A body may be megabytes long, and laying all of it out in one label holds the
// UI loop for minutes; so each piece is its own plain-text label and only the pieces shown are ever laid out.
class PostDetailText final : public QWidget {
    Q_OBJECT

public:
    // UTF-16 units of one piece (cut earlier at a line break near its end or at a character boundary).
    static constexpr qsizetype kPieceLimit = 4000;

    explicit PostDetailText(const NuvoTextStyle &style, QWidget *parent = nullptr);

    // Shows the first piece of a new text; the same text again keeps the pieces shown.
    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    // Shows the next piece, when one is left.
    void showMore();
    // UTF-16 units of the text shown so far: the pieces together are the text's first shownLength() units.
    [[nodiscard]] qsizetype shownLength() const { return m_shown; }
    [[nodiscard]] QList<QLabel *> pieces() const { return m_pieces; }
    // "继续阅读": shown while part of the text is not.
    [[nodiscard]] QPushButton *moreButton() const { return m_more; }

private:
    void addPiece();
    void clearPieces();

    const NuvoTextStyle m_style;
    QString m_text;
    qsizetype m_shown = 0;
    QVBoxLayout *m_column = nullptr;
    QList<QLabel *> m_pieces;
    QPushButton *m_more = nullptr;
};
