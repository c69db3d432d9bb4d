#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

// The round tick of the agreement row. Checked state mirrors what the page passed; a tap only asks.
class AuthAgreementToggle final : public QAbstractButton {
    Q_OBJECT

public:
    explicit AuthAgreementToggle(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The tap radius is wider than the drawn mark.
    [[nodiscard]] bool hitButton(const QPoint &pos) const override;
};

// The consent row of the sign-in and registration screens: a round tick, then "我已同意并阅读《用户协议》和
// 《隐私协议》" with the two titles as links. Stateless: it shows `agreed` as the page sets it and reports
// taps; each page decides what the links open.
class AuthAgreement final : public QWidget {
    Q_OBJECT

public:
    explicit AuthAgreement(bool agreed = false, QWidget *parent = nullptr);

    [[nodiscard]] bool agreed() const { return m_agreed; }
    // As wide as the sentence on one line: a wrapping label alone would ask for about half of that.
    [[nodiscard]] QSize sizeHint() const override;
    void setAgreed(bool agreed);
    void setTextColors(const QColor &unticked, const QColor &ticked);

    [[nodiscard]] AuthAgreementToggle *toggle() const { return m_toggle; }
    [[nodiscard]] QLabel *textLabel() const { return m_text; }

Q_SIGNALS:
    // The opposite of agreed(); the view itself does not change.
    void changed(bool agreed);
    void openUserAgreement();
    void openPrivacyPolicy();

private:
    void render();

    bool m_agreed;
    QColor m_untickedText;
    QColor m_tickedText;
    AuthAgreementToggle *m_toggle = nullptr;
    QLabel *m_text = nullptr;
};
