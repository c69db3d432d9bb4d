#pragma once

#include <QAbstractButton>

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
