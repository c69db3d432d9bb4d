#pragma once

#include "components/common/nuvo_icons.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

// The app bar of every secondary page: a back (or close) button on the left, a centred bold title, optional
// actions on the right and a hairline below; full width by 53. The page decides what the leading button does
// (leadingPressed); when it does not listen, the button pops the page it is on.
class NuvoSecondaryAppBar final : public QWidget {
    Q_OBJECT

public:
    explicit NuvoSecondaryAppBar(const QString &title = QString(), QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    // A rounded left chevron unless the page passes another (a close icon, for example).
    void setLeadingIcon(NuvoIconShape icon);
    // "返回" unless the page passes another.
    void setLeadingTooltip(const QString &tooltip);
    [[nodiscard]] QString leadingTooltip() const;
    // Appended at the right end; the bar takes ownership.
    void addAction(QWidget *action);
    [[nodiscard]] QList<QWidget *> actions() const;
    [[nodiscard]] QToolButton *leadingButton() const { return m_leading; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void leadingPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();

    QToolButton *m_leading = nullptr;
    QLabel *m_title = nullptr;
    QString m_titleText;
    QList<QPointer<QWidget>> m_actions;
};
