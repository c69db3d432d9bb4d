#pragma once

#include "components/common/nuvo_screen_frame.h"
#include "constants/theme/nuvo_text_style.h"

#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

struct AuthScaffoldOptions final {
    QString title;
    int topSpacing = 0;
    std::optional<int> maxWidth; // width limit of the content, centred at the top
    int subtitleGap = 0; // between the subtitle and the children
    std::optional<int> startMargin; // 32 when absent
    std::optional<int> endMargin; // 32 when absent
    std::optional<NuvoTextStyle> titleStyle;
    std::optional<NuvoTextStyle> subtitleStyle; // default for a subtitle given as text
    bool dismissKeyboardOnTap = false;
};

// The frame of the sign-in, registration, password and phone binding screens: on a white page a scrolling
// column of the large title, the subtitle, the fields and buttons, a flexible space and the footer (the
// agreement) centred at the bottom. A screen frame without a bar. Stateless: pages hand in their widgets.
class AuthScaffold final : public NuvoScreenFrame {
    Q_OBJECT

public:
    explicit AuthScaffold(AuthScaffoldOptions options, QWidget *parent = nullptr);
    ~AuthScaffold() override;

    // The line under the title: a text in the subtitle style, or any widget (taken over).
    void setSubtitle(const QString &text);
    void setSubtitle(QWidget *subtitle);
    // Appended below the subtitle in order (taken over).
    void addChild(QWidget *child);
    // A fixed space between two children.
    void addSpacing(int space);
    // Shown centred at the bottom (taken over); replaces the previous footer.
    void setFooter(QWidget *footer);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QWidget *content() const { return m_content; }
    // The side margins in force for the current width.
    [[nodiscard]] QMargins contentMargins() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMargins();
    void centreContent();

    AuthScaffoldOptions m_options;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_holder = nullptr;
    QHBoxLayout *m_centring = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_subtitle = nullptr;
    QVBoxLayout *m_children = nullptr;
    QVBoxLayout *m_footerBox = nullptr;
    QWidget *m_footer = nullptr;
};
