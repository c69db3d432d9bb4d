#include "components/offline/primary_offline_notice.h"

#include "stores/offline/offline_status_source.h"

PrimaryOfflineNotice::PrimaryOfflineNotice(
    std::shared_ptr<OfflineStatusSource> source, QString section, QString view, QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_section(std::move(section))
    , m_view(view.isEmpty() ? m_section : std::move(view))
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    announce();
}

void PrimaryOfflineNotice::setView(const QString &view)
{
    m_view = view.isEmpty() ? m_section : view;
    announce();
}

void PrimaryOfflineNotice::announce()
{
    // The cache itself ignores a view that is already the visible one, and everything while switched off.
    if (m_source)
        m_source->showView(m_section, m_view);
}
