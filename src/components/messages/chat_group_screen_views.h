#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QVBoxLayout;
struct NuvoTextStyle;

// A full-width white card of the group screens: an optional title above its own column.
class ChatGroupCard final : public QFrame {
    Q_OBJECT

public:
    explicit ChatGroupCard(const QString &title = QString(), QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column = nullptr;
};

// A member's round avatar without a picture: the first character of the name, or a fallback glyph for an empty
// name. Clickable when enabled.
class ChatGroupInitialAvatar final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kFallbackGlyph = QStringLiteral("群");

    explicit ChatGroupInitialAvatar(const QString &name, QWidget *parent = nullptr);

    [[nodiscard]] QString initial() const { return m_initial; }
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_initial;
};

// A plain-text label in a text style.
[[nodiscard]] QLabel *chatGroupLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent = nullptr);
// The small "群主" pill.
[[nodiscard]] QLabel *chatGroupBadge(const QString &text, QWidget *parent = nullptr);
