#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

class QPainter;

// One text line of a companion card row; an empty text takes no room.
struct CompanionCardLine final {
    QString text;
    QFont font;
    QColor color;
    int gapBefore = 4; // the space above the line
};

// What a card row of a companion list shows: the title with the status badge at its right, the lines below, and
// the small outlined open button.
struct CompanionCardRow final {
    QString title;
    QString status;
    QList<CompanionCardLine> lines;
    QString button;
};

// Where each element of a card row sits; an empty line's box is invalid.
struct CompanionCardRowLayout final {
    QRect card;
    QRect title;
    QRect badge;
    QList<QRect> lines;
    QRect button;
};

[[nodiscard]] CompanionCardRowLayout companionCardRowLayout(const QRect &row, const CompanionCardRow &card);

// Paints the list rows of companion records (no widget per row) as cards in a panel; only a click on a row's button
// asks to open its record.
class CompanionCardRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CompanionCardRowDelegate(QObject *parent = nullptr);

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const final;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;

Q_SIGNALS:
    void openRequested(const QString &id);

protected:
    // The card of the row's record and the id its button opens; none when the row holds no record.
    [[nodiscard]] virtual std::optional<CompanionCardRow> cardAt(const QModelIndex &index) const = 0;
    [[nodiscard]] virtual QString idAt(const QModelIndex &index) const = 0;

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) final;
};
