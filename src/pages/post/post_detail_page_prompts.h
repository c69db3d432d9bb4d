#pragma once

#include "components/post/post_comment_composer.h"
#include "viewmodels/post/post_detail_prompts.h"

#include <QPointer>

#include <functional>

class ProviderContainer;
class RouteNavigator;
class QWidget;

// The post detail screen's prompts over widgets: the kit's dialog and toast, the report page, and navigation
// through the page's router (a push through the guarded navigation, a close by popping the page).
class PostDetailPagePrompts final : public PostDetailPrompts {
public:
    struct Navigation {
        std::function<RouteNavigator *()> navigator;
        // Pops the page with the result.
        std::function<void(bool)> close;
        // Whether the page is the one shown on top of its stack.
        std::function<bool()> isCurrent;
    };

    // Nothing is shown until the page attaches itself: the holder is built before its page.
    explicit PostDetailPagePrompts(ProviderContainer &container);

    void attach(QWidget *page, Navigation navigation);

    void setComposer(PostCommentComposer *composer) { m_composer = composer; }

    QCoro::Task<bool> confirmDelete(QString title, QString text) override;
    QCoro::Task<bool> report(QString targetType, qint64 targetId, QString title) override;
    QCoro::Task<void> share(qint64 postId) override;
    void toast(const QString &text, PostDetailToastType type) override;
    void open(const QString &path) override;
    void close(bool result) override;
    void setComposerFocus(bool focused) override;
    [[nodiscard]] bool isCurrentRoute() const override;
    QCoro::Task<void> chooseBookmarkGroup(std::shared_ptr<BookmarkMoveSheetViewModel> sheet) override;

private:
    QPointer<QWidget> m_page;
    ProviderContainer &m_container;
    Navigation m_navigation;
    QPointer<PostCommentComposer> m_composer;
};
