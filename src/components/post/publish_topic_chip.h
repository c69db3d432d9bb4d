#pragma once

#include <QAbstractButton>
#include <QList>

// One chosen topic of the publish editor: "#" and its name on a pale accent pill, with a close mark when the
// topic may be removed (the activity's own topic may not). A click on a removable chip asks for its removal.
class PublishTopicChip final : public QAbstractButton {
    Q_OBJECT

public:
    PublishTopicChip(const QString &name, bool removable, QWidget *parent = nullptr);

    [[nodiscard]] bool isRemovable() const { return m_removable; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_removable = false;
};

// The chips in rows that wrap at the width given, with the style's gaps; as high as its rows.
class PublishTopicChipRow final : public QWidget {
    Q_OBJECT

public:
    explicit PublishTopicChipRow(QWidget *parent = nullptr);

    // The row takes ownership; the previous chips are deleted once the current event is over (one of them may be
    // the sender of the click that changed the topics).
    void setChips(const QList<PublishTopicChip *> &chips);
    [[nodiscard]] QList<PublishTopicChip *> chips() const { return m_chips; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the chips for the width; answers the height they take.
    int arrange(int width, bool move) const;

    QList<PublishTopicChip *> m_chips;
};
