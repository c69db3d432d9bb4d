#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <optional>

// What the live preview card of the homepage settings shows.
struct CreatorHomepagePreviewCardContent final {
    std::optional<QByteArray> coverBytes;
    QString coverUrl;
    enum class Summary { loading, failed, shown } summary = Summary::loading;
    QString avatarUrl;
    QString name;
    QString intro;
    QString statsLine; // "n 粉丝 · n 作品 · n 获赞"
    int pinnedCount = 0;
};

// "主页实时效果预览": the draft's cover at 39:19, the creator's avatar, name, introduction and counts (or the
// loading or failure line with "重新加载"), the pinned count and "预览主页".
class CreatorHomepagePreviewCard final : public QWidget {
    Q_OBJECT

public:
    explicit CreatorHomepagePreviewCard(const CreatorHomepagePreviewCardContent &content, QWidget *parent = nullptr);

Q_SIGNALS:
    void previewRequested();
    void retryRequested();
};
