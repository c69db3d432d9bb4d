#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QHBoxLayout;

// The five counters of the mine tab, "关注", "动态", "社群", "社区" and "收藏", in one horizontally scrolling row;
// each card is max((width - 32) / 5, 60 × text scale) wide. Without counts (the profile still loads) each card
// shows a skeleton bar in place of its number.
class MineQuickActions final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCount = 5;

    // counts: the five numbers in order, or none.
    explicit MineQuickActions(std::optional<QList<qint64>> counts, QWidget *parent = nullptr);

    [[nodiscard]] QAbstractButton *card(int index) const { return m_cards.value(index); }
    [[nodiscard]] static QString label(int index);
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void activated(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_row = nullptr;
    QList<QAbstractButton *> m_cards;
};
