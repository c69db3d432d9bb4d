#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The strip that stands in place of free input when sending is not allowed: the reason centred, semi-bold, in
// a warm warning colour on a pale orange strip spanning the width.
class GroupInputRestrictionBanner final : public QWidget {
    Q_OBJECT

public:
    explicit GroupInputRestrictionBanner(QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label = nullptr;
};
