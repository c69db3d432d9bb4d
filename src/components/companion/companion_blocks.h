#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QFont;
class QPainter;
class QVBoxLayout;

// The card that holds each block of a companion screen: white, no shadow, a hairline light grey border, 16 px
// corners and 16 px inside; its views stretch to the full width, 12 px apart.
class CompanionPanel final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionPanel(QWidget *parent = nullptr);

    // Appended below the others; the panel takes ownership.
    void addView(QWidget *view);
    // The panel's one row, which paints its own background (a settings row): it fills the card just inside
    // the hairline and the rounded corners, which stay visible around it.
    void addEdgeRow(QWidget *row);
    [[nodiscard]] QVBoxLayout *column() const { return m_column; }
    // The card alone, for rows that paint it themselves: box is the card's outline (no outer spacing).
    static void paintCard(QPainter &painter, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
};

// A status pill: the text in the colour (the accent green by default) over the colour at 9 %.
class CompanionBadge final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionBadge(QString text, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // The pill alone, for rows that paint it themselves: its size for a text, and the pill in box.
    [[nodiscard]] static QSize sizeFor(const QString &text);
    static void paint(QPainter &painter, const QRect &box, const QString &text, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
};

// What painted rows draw (list delegates that draw a card without widgets).
// One line: the text elided to the box, left-aligned and centred in its height.
void companionPaintRowLine(QPainter &painter, const QRect &box, const QString &text, const QFont &font, const QColor &color);
// The small outlined pill of a row's button, its text in the accent green.
void companionPaintRowButton(QPainter &painter, const QRect &box, const QString &text);

// A section's title in the theme's medium title style, filling the row.
[[nodiscard]] QWidget *companionSectionTitle(const QString &title);

// The steps of a process side by side: a circle each (done steps checked, the current one numbered in white,
// later ones grey), joined by light grey lines, with the step's text below. A current index at or past the end
// shows every step done.
class CompanionStepStrip final : public QWidget {
    Q_OBJECT

public:
    CompanionStepStrip(QStringList steps, int current, QWidget *parent = nullptr);

    [[nodiscard]] const QStringList &steps() const { return m_steps; }
    [[nodiscard]] int current() const { return m_current; }
    // The step's state: done, current or later.
    enum class StepState { done, current, later };
    [[nodiscard]] StepState stateOf(int step) const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] qreal radius() const;

    QStringList m_steps;
    int m_current = 0;
};
