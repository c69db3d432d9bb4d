#pragma once

#include "api/membership/appearance_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class NuvoLabel;
class QPushButton;

// One cell of the frame tiles' backdrop sprite sheet (2 cells wide, 4 high): cells 0 to 5 are the six frames', 6
// the avatar preview card's. White when the sheet cannot be loaded.
void paintAvatarSelectionBackdrop(QPainter &painter, const QRectF &box, int index);

// A theme's look inside a tile: the cream ground, the theme picture (top right, covering) and its overlay faded
// from the top.
void paintThemeTilePreview(QPainter &painter, const QRectF &box, const QString &themeId);

// One frame to choose: the frame over its backdrop cell, its name and a button reading "已选中", "选择" (the
// member may wear it) or "预览". Without an action the button is off.
class AppearanceFrameTile final : public QWidget {
    Q_OBJECT

public:
    AppearanceFrameTile(QString frameId, QWidget *parent = nullptr);

    void setState(bool selected, bool available, std::function<void()> onTap);
    [[nodiscard]] const QString &frameId() const { return m_frameId; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QPushButton *button() const { return m_button; }
    // Name and button in one row when the inner width allows it, else the button below the name.
    [[nodiscard]] bool stacksButton() const;
    [[nodiscard]] static bool stacksButtonAt(int width);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int upperHeight(int width) const;
    void place();

    QString m_frameId;
    bool m_selected = false;
    bool m_available = false;
    std::function<void()> m_onTap;
    NuvoLabel *m_name = nullptr;
    QPushButton *m_button = nullptr;
};

// One theme to choose: its preview, its name with "当前使用" when it is in force, a check or an empty circle, and
// "仅预览 · 暂未开放" while it is not open (the line is kept on every tile while any theme is closed).
class AppearanceThemeTile final : public QWidget {
    Q_OBJECT

public:
    struct Layout {
        bool stacked = false;
        int labelHeight = 0;
        bool reserveClosedLine = false;
    };

    AppearanceThemeTile(QString themeId, QWidget *parent = nullptr);

    void setState(bool selected, bool current, bool open, bool enabled, Layout layout, std::function<void()> onTap);
    [[nodiscard]] const QString &themeId() const { return m_themeId; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] const Layout &layout() const { return m_layout; }
    [[nodiscard]] static int heightFor(int width, const Layout &layout);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_themeId;
    bool m_selected = false;
    bool m_current = false;
    bool m_open = true;
    Layout m_layout;
    std::function<void()> m_onTap;
};

// The frames or the themes to choose from, laid out against the grid's width: frames in 3 columns from 440 wide
// (else 2), themes in 2; with the notices the snapshot calls for.
class AppearanceResourceGrid final : public QWidget {
    Q_OBJECT

public:
    struct State {
        std::optional<QString> currentId;
        bool themeMode = false;
        std::optional<AppearanceSnapshot> snapshot;
        std::optional<QString> selectedId;
        bool enabled = false;
    };

    explicit AppearanceResourceGrid(std::function<void(const std::optional<QString> &)> onSelect, QWidget *parent = nullptr);

    void setState(State state);
    [[nodiscard]] const State &state() const { return m_state; }
    [[nodiscard]] QList<AppearanceFrameTile *> frameTiles() const;
    [[nodiscard]] QList<AppearanceThemeTile *> themeTiles() const;
    [[nodiscard]] QStringList notices() const;
    [[nodiscard]] int columns(int width) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    [[nodiscard]] AppearanceThemeTile::Layout themeLayout(int width) const;
    int place(int width, bool apply);

    std::function<void(const std::optional<QString> &)> m_onSelect;
    State m_state;
    QWidget *m_emptyCard = nullptr;
    std::vector<NuvoLabel *> m_notices;
    std::vector<QPointer<QWidget>> m_tiles;
};
