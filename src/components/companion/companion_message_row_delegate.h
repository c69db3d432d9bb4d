#pragma once

#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <memory>

class NuvoWrappedText;

// What one message row of a booking's thread shows: the sender ("我" for the viewer's own), the text and the time.
struct CompanionMessageRowContent final {
    QString sender;
    QString text;
    QString time; // companionTime of the message's time, in Beijing time
    bool mine = false;

    friend bool operator==(const CompanionMessageRowContent &, const CompanionMessageRowContent &) = default;
};
Q_DECLARE_METATYPE(CompanionMessageRowContent)

// Paints one message of a booking's thread (no widget per row): the sender above, the text in a bubble of at most
// 86 % of the row's width, wrapped to its lines by the kit's rule, so a word too long for the bubble breaks inside
// (the own on the right in dark green with white text, the other side's on the left, white with a grey border),
// and the time under it. Plain text throughout. The row's content is read from ContentRole.
class CompanionMessageRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int ContentRole = Qt::UserRole + 64;

    explicit CompanionMessageRowDelegate(QObject *parent = nullptr);
    ~CompanionMessageRowDelegate() override;

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where each element of a row of this content sits.
    struct Layout {
        QRect sender;
        QRect bubble;
        QRect text;
        QRect time;
        int height = 0;
    };
    [[nodiscard]] Layout layoutFor(const QRect &row, const CompanionMessageRowContent &content) const;

private:
    // The texts' lines, measured and drawn once per width.
    std::unique_ptr<NuvoWrappedText> m_lines;
};
