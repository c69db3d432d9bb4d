#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class NuvoNetworkImage;
class PostAuthorNameBlock;

// The author line at the top of a post card and of the post detail: a round avatar, the name (with the verified
// mark) over a subtitle such as the publication time, and an optional trailing view (a follow button, a tag)
// that takes at most 40 % of the width. One line per text, so the height never depends on the text. It holds no
// state: the page resolves the texts, and a click on the avatar or the name block emits tapped() when tappable.
class PostAuthorHeader final : public QWidget {
    Q_OBJECT

public:
    explicit PostAuthorHeader(QWidget *parent = nullptr);

    void setName(const QString &name);
    [[nodiscard]] QString name() const;
    void setAvatarUrl(const QString &url);
    void setSubtitle(const QString &subtitle);
    [[nodiscard]] QString subtitle() const;
    void setVerified(bool verified);
    [[nodiscard]] bool isVerified() const;
    // Shown while the avatar is missing, loading or failed; owned by the header from here on.
    void setAvatarPlaceholder(QWidget *placeholder);
    // Replaces (and deletes) the previous trailing view; none removes it. Owned by the header.
    void setTrailing(QWidget *trailing);
    [[nodiscard]] QWidget *trailing() const { return m_trailing; }
    // Whether clicks on the avatar and the name block emit tapped().
    void setTappable(bool tappable);
    // Object names that identify the avatar and the name block.
    void setAvatarKey(const QString &key);
    void setNameKey(const QString &key);

    [[nodiscard]] QWidget *avatarArea() const { return m_avatarArea; }
    [[nodiscard]] QWidget *nameBlock() const;
    [[nodiscard]] NuvoNetworkImage *avatar() const { return m_avatar; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();

    QWidget *m_avatarArea = nullptr;
    NuvoNetworkImage *m_avatar = nullptr;
    PostAuthorNameBlock *m_nameBlock = nullptr;
    QPointer<QWidget> m_trailing;
    bool m_tappable = false;
};
