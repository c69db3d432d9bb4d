#pragma once

#include <QStringList>
#include <QWidget>

// The letter rail along the right edge of the friends tab: a search button, then "A" to "Z" and "#". The marked
// letter is white on a green circle, letters with a section are grey and jump to it when clicked, the others are
// dimmed and do nothing. The cells shrink (never grow) to the height the rail is given.
class FriendsAlphabetRail final : public QWidget {
    Q_OBJECT

public:
    explicit FriendsAlphabetRail(QWidget *parent = nullptr);

    void setLetters(const QStringList &available, const QString &marked);
    [[nodiscard]] const QString &markedLetter() const { return m_marked; }
    [[nodiscard]] QSize sizeHint() const override;
    // The cell's rectangle: index 0 is the search button, then the rail's letters in order.
    [[nodiscard]] QRect cellRect(int index) const;

Q_SIGNALS:
    void letterClicked(const QString &letter);
    void searchClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] qreal cellHeight() const;

    QStringList m_available;
    QString m_marked;
};
