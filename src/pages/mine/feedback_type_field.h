#pragma once

#include <QAbstractButton>

// The bordered selector of the feedback type: "反馈类型：" with the type's label and a drop-down arrow.
class FeedbackTypeField final : public QAbstractButton {
    Q_OBJECT

public:
    explicit FeedbackTypeField(QWidget *parent = nullptr);

    void setLabel(const QString &label);
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};
