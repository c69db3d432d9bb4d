#pragma once

#include "models/im/im_message.h"
#include "viewmodels/messages/recent_message_search_page_text.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>

// One result row as drawn: who, when, and the preview with its highlighted stretches.
struct RecentMessageSearchRow final {
    QString messageId;
    QString name;
    QString avatarUrl;
    QString time;
    QString preview;
    QList<RecentMessageSearchMatch> matches;

    friend bool operator==(const RecentMessageSearchRow &, const RecentMessageSearchRow &) = default;
};

// The text and file results of the conversation search, read-only rows.
class RecentMessageSearchPageResults final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        RowRole = Qt::UserRole + 1,
    };

    explicit RecentMessageSearchPageResults(QObject *parent = nullptr);

    void setRows(QList<RecentMessageSearchRow> rows);
    [[nodiscard]] const QList<RecentMessageSearchRow> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<RecentMessageSearchRow> m_rows;
};

Q_DECLARE_METATYPE(RecentMessageSearchRow)
