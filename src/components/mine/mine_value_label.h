#pragma once

#include "components/common/nuvo_label.h"

#include <QString>

// A one-line label that cuts its text with an ellipsis to the width it gets; text() stays the full value.
class MineValueLabel final : public NuvoLabel {
    Q_OBJECT

public:
    explicit MineValueLabel(QString fullText, QWidget *parent = nullptr);

    [[nodiscard]] const QString &fullText() const { return m_fullText; }
    // Whether the shown text is cut.
    [[nodiscard]] bool isElided() const;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A style sheet applied after the label was laid out may change its font: the width it asks for follows.
    void changeEvent(QEvent *event) override;

private:
    void refit();

    QString m_fullText;
};
