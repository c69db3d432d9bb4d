#pragma once

#include "api/media/post_media_request.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/post/post_album_args.h"
#include "viewmodels/post/post_media_grid_view.h"

#include <QHash>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class PostMediaLoader;
class PostMediaRepository;

// What the grid reads from the session and shows beyond itself.
struct PostMediaGridEnvironment final {
    std::function<SessionIdentity()> sessionIdentity;
    std::function<std::shared_ptr<PostMediaRepository>()> repository;
    // Shows the album and completes once it closed.
    std::function<QCoro::Task<void>(PostAlbumArgs)> showAlbum;
    std::function<void(const QString &)> showToast;
};

// The logic of one post's image block: it holds the post in the session's loader only while on screen,
// renders the loader's answer (or the feed record's addresses when the read failed for transport or server
// reasons, or the endpoint is missing), retries, and opens the album after asking the server again.
class PostMediaGridController final : public ScreenStateHolder<PostMediaGridView> {
    Q_OBJECT

public:
    static inline const QString kUnavailableText = QStringLiteral("图片暂不可用，点击重试");
    static inline const QString kLoadingText = QStringLiteral("图片加载中…");
    static inline const QString kIncompleteText = QStringLiteral("图片未完整加载");
    static inline const QString kAlbumFailedToast = QStringLiteral("图片暂不可用，请重试");

    PostMediaGridController(PostMediaGridContent content, PostMediaGridEnvironment environment,
        QObject *parent = nullptr);
    ~PostMediaGridController() override;

    void setContent(PostMediaGridContent content);
    // The loader of the current session; a new one (a new identity) rebinds the block.
    void setLoader(std::shared_ptr<PostMediaLoader> loader);
    // The result of a visibility check: on screen the block holds its post, off screen it lets go.
    void setOnScreen(bool onScreen);

    // Forgets what the loader knows of the post and asks again (the hold count stays).
    void retry();
    // The unavailable button: clears the flag and retries.
    void retryUnavailable();
    // The natural size of the lone adaptive image, reported for the binding it was built under.
    void reportNaturalSize(const QString &address, QSize size, quint64 bindingEpoch);
    // Opens the album at a tile; a tap while opening, or off screen, does nothing.
    QCoro::Task<void> openAlbum(int tileIndex);

    [[nodiscard]] const PostMediaGridContent &content() const { return m_content; }
    [[nodiscard]] bool isOnScreen() const { return m_onScreen; }
    [[nodiscard]] bool isOpening() const { return m_opening; }
    [[nodiscard]] bool isUnavailable() const { return m_unavailable; }
    [[nodiscard]] std::optional<qint64> heldPost() const { return m_heldPost; }
    [[nodiscard]] quint64 bindingEpoch() const { return m_bindingEpoch; }
    [[nodiscard]] const std::shared_ptr<PostMediaLoader> &loader() const { return m_loader; }

protected:
    void showActionError(const QString &message) override;

private:
    void bind();
    void render();
    void releaseHeld();
    void hold();
    void watch(PostMediaRequest request);
    [[nodiscard]] PostMediaGridView build();
    [[nodiscard]] std::optional<PostMediaSet> shownSet() const;

    PostMediaGridContent m_content;
    PostMediaGridEnvironment m_environment;
    std::shared_ptr<PostMediaLoader> m_loader; // the loader the block is bound to
    std::shared_ptr<PostMediaLoader> m_currentLoader; // the session's loader now
    std::optional<qint64> m_heldPost;
    std::optional<PostMediaRequest> m_request;
    QHash<QString, QSize> m_measuredSizes;
    bool m_opening = false;
    bool m_unavailable = false;
    int m_lastTileCount = 0;
    // What the block last rendered for: (loader, post).
    std::shared_ptr<PostMediaLoader> m_bindingLoader;
    std::optional<qint64> m_bindingPost;
    quint64 m_bindingEpoch = 0;
    bool m_onScreen = false;
};
