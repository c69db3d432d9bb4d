#pragma once

#include "api/feed/content_topic.h"
#include "components/common/nuvo_bottom_sheet.h"

#include <QList>

#include <memory>

class PublishTopicPickerState;
class QVBoxLayout;

// The publish editor's topic sheet: the server's topics with a check for the chosen ones, "完成" hands them back.
class PublishTopicSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    PublishTopicSheet(QWidget *anchor, std::shared_ptr<PublishTopicPickerState> picker);
    ~PublishTopicSheet() override;

    // Shows the sheet and starts the topic load.
    void open();

Q_SIGNALS:
    void done(const QList<ContentTopic> &topics);

private:
    void render();

    std::shared_ptr<PublishTopicPickerState> m_picker;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_rowsHost = nullptr;
    class QLabel *m_count = nullptr;
};
