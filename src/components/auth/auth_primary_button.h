#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QAbstractButton>

#include <optional>

class NuvoSpinner;

// The full-width action of the sign-in screens: 52 high, brand green, white label. While loading it is
// disabled and shows only a white spinner; raised adds a soft green shadow.
class AuthPrimaryButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit AuthPrimaryButton(const QString &label, QWidget *parent = nullptr);

    [[nodiscard]] bool loading() const { return m_loading; }
    void setLoading(bool loading);
    // Pages enable or disable the action through this, so a loading button stays disabled whatever they ask.
    void setActionEnabled(bool enabled);
    void setRaised(bool raised);
    [[nodiscard]] bool raised() const { return m_raised; }
    void setTextStyle(const NuvoTextStyle &style);
    [[nodiscard]] NuvoSpinner *spinner() const { return m_spinner; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSpinner();

    bool m_loading = false;
    bool m_raised = false;
    bool m_actionEnabled = true;
    std::optional<NuvoTextStyle> m_textStyle;
    NuvoSpinner *m_spinner = nullptr;
};
