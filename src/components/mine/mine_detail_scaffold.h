#pragma once

#include "components/common/nuvo_screen_frame.h"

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

// The frame of a detail page, on the screen frame: a white 48-high app bar with a centred title, the back button
// when the page can be popped and an optional action, a hairline under it; the body on the mine page background;
// an optional bottom bar. The page decides what going back means (backRequested).
class MineDetailScaffold final : public NuvoScreenFrame {
    Q_OBJECT

public:
    explicit MineDetailScaffold(MineDetailScaffoldOptions options, QWidget *parent = nullptr);
    // A scaffold filling page (which gets a layout of its own for it).
    static MineDetailScaffold *on(QWidget *page, MineDetailScaffoldOptions options);

    [[nodiscard]] QString title() const;
    // The scaffold's own bar (the frame's custom top bar).
    [[nodiscard]] QWidget *appBar() const { return topBar(); }
    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    [[nodiscard]] QWidget *action() const { return m_action; }

Q_SIGNALS:
    void backRequested();

private:
    class AppBar;

    static NuvoScreenFrameOptions frameOptions(const MineDetailScaffoldOptions &options);

    AppBar *m_bar = nullptr;
    QToolButton *m_back = nullptr;
    QWidget *m_action = nullptr;
};
