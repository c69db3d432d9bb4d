#pragma once

#include "models/im/im_message.h"

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The image results of the conversation search: grouped by the local day they were sent ("yyyy-MM-dd"), days in
// the order of their first result, three tiles a row. A tile opens the whole picture in the shared preview,
// without a save; a tile the session or the chat's guard no longer allows says so instead.
class RecentMessageSearchPageImages final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kNotCurrentText = QStringLiteral("登录状态已变化，请返回");
    static inline const QString kNotAllowedText = QStringLiteral("该聊天记录已不可查看");
    static inline const QString kExpiredText = QStringLiteral("图片已失效");

    explicit RecentMessageSearchPageImages(QWidget *parent = nullptr);

    // current: the page's session is still current; allowed: the guard lets the message be seen.
    void setContent(const QList<ImMessage> &results, bool current, const std::function<bool(const ImMessage &)> &allowed);
    [[nodiscard]] QStringList dayHeadings() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sizeTiles();
    [[nodiscard]] QWidget *tileFor(const ImMessage &message, bool current, bool allowed);

    QVBoxLayout *m_column = nullptr;
    QList<QWidget *> m_tiles;
    QStringList m_days;
};
