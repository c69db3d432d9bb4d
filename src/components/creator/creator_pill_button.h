#pragma once

#include <QAbstractButton>

class NuvoSpinner;

// A stadium-shaped button of the creator header: filled with the accent, or outlined. While busy it takes no
// clicks and shows a small ring instead of its label, keeping its width.
class CreatorPillButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { filled, outlined };

    explicit CreatorPillButton(const QString &text, Look look = Look::filled, QWidget *parent = nullptr);

    void setLook(Look look);
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return m_busy; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Look m_look;
    bool m_busy = false;
    NuvoSpinner *m_spinner = nullptr;
};
