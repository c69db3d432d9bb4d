#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QValidator;

struct AuthLineFieldOptions final {
    QString hintText;
    QWidget *leading = nullptr; // before the input, followed by a gap of 12 (taken over)
    QWidget *trailing = nullptr; // at the end of the input (taken over)
    bool obscureText = false; // shown as "•"
    int maxLength = 32767; // no counter is shown
    bool digitsOnly = false; // the phone and code fields
    bool underlined = false; // a 48-high line with a bottom rule instead of the input's border
    std::optional<QColor> underlineColor; // light grey when absent
    QString underlineKey; // object name of the underlined container
    bool enableInteractiveSelection = true; // selection and the context menu
    std::optional<NuvoTextStyle> textStyle; // size 17 when absent
    std::optional<NuvoTextStyle> hintStyle;
};

// The single-line text field of the sign-in screens: a 68-high box holding the optional leading view and
// the input, underlined or bordered. The page owns the text (through lineEdit()).
class AuthLineField final : public QWidget {
    Q_OBJECT

public:
    explicit AuthLineField(AuthLineFieldOptions options, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    // Switches between hidden and shown text (the eye buttons of the password fields).
    void setObscured(bool obscured);
    [[nodiscard]] bool obscured() const;
    [[nodiscard]] QWidget *underlineBox() const { return m_box; }

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AuthLineFieldOptions m_options;
    QWidget *m_box = nullptr;
    QLineEdit *m_edit = nullptr;
};
