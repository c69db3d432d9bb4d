#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

struct MineDetailScaffoldOptions final {
    QString title;
    QWidget *body = nullptr; // the scaffold takes ownership of every view here
    QWidget *action = nullptr; // right end of the app bar
    std::optional<QMargins> actionInset; // 8 at the right side only
    QWidget *bottomBar = nullptr; // pinned under the body
    bool canPop = true; // whether the back button shows
    QString key;
};

// The frame of a detail page: a white 48-high app bar with a centred title, the back button when the page
// can be popped and an optional action, a hairline under it; the body; an optional bottom bar. The page
// decides what going back means (backRequested).
class MineDetailScaffold final : public QWidget {
    Q_OBJECT

public:
    explicit MineDetailScaffold(MineDetailScaffoldOptions options, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QWidget *appBar() const;
    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    [[nodiscard]] QWidget *body() const { return m_body; }
    [[nodiscard]] QWidget *action() const { return m_action; }
    [[nodiscard]] QWidget *bottomBar() const { return m_bottomBar; }

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class AppBar;

    AppBar *m_appBar = nullptr;
    QToolButton *m_back = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_action = nullptr;
    QWidget *m_bottomBar = nullptr;
};
