#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

// The title bar of the creator discovery screens (the new creators, the hall of fame): a back button, a centred
// title with an optional icon before it and a subtitle below, and a 48 px box at the right for an extra button
// that stays empty when there is none, so the title stays centred.
class CreatorDiscoveryHeader final : public QWidget {
    Q_OBJECT

public:
    CreatorDiscoveryHeader(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;
    void setSubtitle(const QString &subtitle);
    [[nodiscard]] QString subtitle() const;
    // A null icon shows none.
    void setIcon(const QIcon &icon);
    [[nodiscard]] bool hasIcon() const;
    // Replaces (and deletes) the previous button; owned by the header.
    void setTrailing(QWidget *trailing);
    [[nodiscard]] QWidget *trailing() const { return m_trailing; }
    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    [[nodiscard]] QWidget *trailingBox() const { return m_trailingBox; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QToolButton *m_back = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_trailingBox = nullptr;
    QPointer<QWidget> m_trailing;
    QString m_titleText;
    QString m_subtitleText;
    bool m_hasIcon = false;
};
