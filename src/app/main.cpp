#include "components/common/marovane_logo.h"
#include "components/common/marovane_wordmark.h"
#include "components/common/nuvo_gate_app.h"
#include "constants/theme/nuvo_theme.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

// The brand page shown while the client starts.
QWidget *buildBrandPage(const NuvoTheme &theme)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new MarovaneLogo(MarovaneLogo::kDefaultSize), 0, Qt::AlignHCenter);
    layout->addSpacing(theme.metrics().brandSpacing);
    layout->addWidget(new MarovaneWordmark(MarovaneLogo::kDefaultSize * 1.5), 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MaroVane"));
    QApplication::setOrganizationName(QStringLiteral("MaroVane"));

    const NuvoTheme theme = NuvoTheme::light();
    theme.apply(app);

    NuvoGateApp window(theme, buildBrandPage(theme));
    window.setWindowTitle(QStringLiteral("MaroVane"));
    window.resize(theme.metrics().windowWidth, theme.metrics().windowHeight);
    window.show();
    return app.exec();
}
