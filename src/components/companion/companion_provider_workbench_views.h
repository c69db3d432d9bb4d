#pragma once

#include "components/common/nuvo_icons.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class NuvoLabel;
struct NuvoTextStyle;

// What the staff workbench is drawn from: a plain-text line, the shield of the status panel, the count cells of the
// dashboard, the link tiles and the section cards of link rows.

// A wrapping label of the style that shows its text as plain text.
[[nodiscard]] NuvoLabel *companionProviderText(const QString &text, const NuvoTextStyle &style, const QString &key = {});
// A line icon of the accent colour as a fixed-size view.
[[nodiscard]] QWidget *companionProviderIcon(NuvoIconShape shape, int size);
// The hairline between the rows of a card.
[[nodiscard]] QWidget *companionProviderDivider();

// A view tapped as a whole: a click, or Space or Return while it has the focus, emits tapped().
class CompanionProviderTappable : public QWidget {
    Q_OBJECT

public:
    explicit CompanionProviderTappable(QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Text of at most maxLines lines that wrap, the last one cut with "…"; plain text, painted.
class CompanionProviderClampedText final : public QWidget {
    Q_OBJECT

public:
    CompanionProviderClampedText(QString text, const NuvoTextStyle &style, int maxLines, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    // The lines as shown at the width.
    [[nodiscard]] QStringList linesAt(int width) const;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_maxLines = 2;
};

// A shield with a check, the mark of the application's status panel.
class CompanionProviderShield final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionProviderShield(int size, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One count of the dashboard: the number over its label; a tap (or Space) asks to open its orders.
class CompanionProviderCountCell final : public CompanionProviderTappable {
    Q_OBJECT

public:
    CompanionProviderCountCell(QString number, QString label, QWidget *parent = nullptr);

    [[nodiscard]] QString number() const { return m_number; }
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_number;
    QString m_label;
};

// A link tile: a panel with an icon, the title and the caption, tappable as a whole.
class CompanionProviderTile final : public CompanionProviderTappable {
    Q_OBJECT

public:
    CompanionProviderTile(NuvoIconShape icon, QString title, QString caption, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NuvoIconShape m_icon;
    QString m_title;
    QString m_caption;
};

// A link row of a section card: the compact settings row with a 22-point icon and a chevron.
struct CompanionProviderLink final {
    QString title;
    NuvoIconShape icon = NuvoIconShape::ChevronRight;
    std::function<void()> onTap;
    QString key;
    // In place of the chevron (the up-arrow of an expanded block); the row takes ownership.
    QWidget *trailing = nullptr;
};

// A white card of link rows (and other views) separated by hairline dividers.
class CompanionProviderSection final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionProviderSection(QWidget *parent = nullptr);

    // Appends a row (a divider goes before every one but the first).
    QWidget *addLink(CompanionProviderLink link);
    // Appends a view without a divider before it (a block that unfolds under its row).
    void addView(QWidget *view);

protected:
    void paintEvent(QPaintEvent *event) override;
};
