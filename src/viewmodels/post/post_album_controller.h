#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/post/post_album_args.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

struct ChatAttachmentSaveRequest;

// What the album reads from the session and shows beyond itself.
struct PostAlbumEnvironment final {
    std::function<SessionIdentity()> sessionIdentity;
    std::function<std::shared_ptr<PostMediaRepository>()> repository;
    // The attachment-save routine: true once a file was written.
    std::function<QCoro::Task<bool>(ChatAttachmentSaveRequest)> saveImage;
    std::function<void(const QString &)> showToast;
    // The "允许保存图片" dialog with the message; true for "打开设置".
    std::function<QCoro::Task<bool>(QString message)> askOpenSettings;
    std::function<void()> openSettings;
};

struct PostAlbumState final {
    // Closing (asked once): nothing more of the album's work is shown.
    bool closing = false;

    friend bool operator==(const PostAlbumState &, const PostAlbumState &) = default;
};

// The logic of a post's full-screen album: it closes itself when the session or the repository changes, and
// saves the shown image only after the server confirmed, before the download, after it and once the file was
// chosen, that the image still belongs to the post and may be seen.
class PostAlbumController final : public ScreenStateHolder<PostAlbumState> {
    Q_OBJECT

public:
    static constexpr qint64 kSaveLimitBytes = 10'485'760;
    static inline const QString kSaveLabel = QStringLiteral("另存为图片");
    static inline const QString kSaveFailedToast = QStringLiteral("保存失败，请检查网络、权限及可用空间");
    static inline const QString kUnconfirmedToast = QStringLiteral("图片资格暂无法确认，请重试");
    static inline const QString kPermissionTitle = QStringLiteral("允许保存图片");

    PostAlbumController(PostAlbumArgs args, PostAlbumEnvironment environment, QObject *parent = nullptr);

    [[nodiscard]] const PostAlbumArgs &args() const { return m_args; }
    // Results may still be shown: not closing, same session identity and same repository instance.
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] bool isClosing() const { return state().closing; }
    // An image may be saved when its download address is https with a host.
    [[nodiscard]] bool canSave(const QString &assetId) const;

    // Once; emits closeRequested.
    void close();
    // Closes when the session identity or the repository changed.
    void checkSession();
    // One save per image at a time.
    QCoro::Task<void> save(QString assetId);

Q_SIGNALS:
    void closeRequested();

protected:
    void showActionError(const QString &message) override;

private:
    QCoro::Task<bool> mayWrite(QString assetId, QString downloadUrl);
    QCoro::Task<void> saveBody(ScreenAction &action, QString assetId);
    // A failed save: the server's refusal closes the album, else a toast.
    void saveFailed(const ScreenActionFailure &failure);

    PostAlbumArgs m_args;
    PostAlbumEnvironment m_environment;
};
