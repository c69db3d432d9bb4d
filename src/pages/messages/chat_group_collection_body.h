#pragma once

#include "components/common/nuvo_icons.h"
#include "components/mine/paged_collection_view.h"
#include "viewmodels/messages/chat_group_collection_view_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class MessageTimelineImages;
class MineChatGroupTile;
class PageNavigation;
class PagedCollectionView;
class ProviderContainer;

// The list of chat groups of a groups tab page or the mine page: the user's active groups (all, or those the
// user manages) or the recommended ones with a join button, drawn as a paged collection of group rows. A tap on
// a row opens the group's detail page. The list filters its loaded rows by the search text, reloads when the
// refresh generation changes and starts again for another account.
class ChatGroupCollectionBody final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        ChatGroupCollectionScope scope = ChatGroupCollectionScope::joined;
        NuvoIconShape icon = NuvoIconShape::People;
        QString emptyTitle;
        QColor background;
    };

    // The list of viewModel (of the options' scope), which the body takes as its child.
    ChatGroupCollectionBody(ProviderContainer &container, PageNavigation *navigation, Options options,
        ChatGroupCollectionViewModel *viewModel, QWidget *parent = nullptr);
    ~ChatGroupCollectionBody() override;

    void setQuery(const QString &query);
    void setRefreshGeneration(qint64 generation, bool background);

    [[nodiscard]] ChatGroupCollectionViewModel *viewModel() const { return m_viewModel; }
    [[nodiscard]] PagedCollectionView *collectionView() const { return m_view; }
    [[nodiscard]] MineChatGroupTile *tile() const { return m_tile; }
    [[nodiscard]] QString query() const { return m_query; }

private:
    void rebuildView();
    [[nodiscard]] PagedCollectionLook look() const;
    void openGroup(qint64 groupId);

    ProviderContainer &m_container;
    QPointer<PageNavigation> m_navigation;
    Options m_options;
    ChatGroupCollectionViewModel *m_viewModel = nullptr;
    MessageTimelineImages *m_images = nullptr;
    MineChatGroupTile *m_tile = nullptr;
    PagedCollectionView *m_view = nullptr;
    QString m_query;
    std::optional<qint64> m_generation;
    bool m_background = false;
};
