// The welcome message of a profile's first start, the about box and the web page of the Help menu.
#include "tessaro_window.h"

#include "message_box.h"
#include "product_links.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSettings>
#include <QSysInfo>
#include <QUrl>

using namespace tessaro;

namespace {
const QString kWelcomeShownKey = QStringLiteral("onboarding/welcomeV1Shown");
}  // namespace

void Tessaro::maybeShowWelcome()
{
    QSettings settings;
    if (settings.value(kWelcomeShownKey, false).toBool())
        return;
    // Stored before the box opens: a crash while it is open must not bring it back.
    settings.setValue(kWelcomeShownKey, true);
    settings.sync();
    const QStringList lines{tr("Welcome to Tessaro."),
                            QString(),
                            tr("• Translation runs locally — your text is not uploaded."),
                            tr("• Place the Hy-MT model under the app's models folder (see status panel)."),
                            QString(),
                            tr("Help → About for version and support.")};
    MessageBox::information(this, tr("Welcome"), lines.join(QLatin1Char('\n')));
}

void Tessaro::onAbout()
{
    const QUrl site(productWebSite());
    const QString version = QCoreApplication::applicationVersion().toHtmlEscaped();
    // The platform actually running, e.g. "Linux x86_64".
    const QString platform = QStringLiteral("Linux %1").arg(QSysInfo::currentCpuArchitecture()).toHtmlEscaped();
    const QString text =
        tr("<h3>Tessaro</h3><p>Version %1 · %2</p>").arg(version, platform) +
        tr("<p>Offline AI translation, selection translate, screenshot OCR, glossary, and batch documents.</p>") +
        QStringLiteral("<p><a href=\"%1\">%2</a> · <a href=\"mailto:%3\">%3</a></p>")
            .arg(site.toString().toHtmlEscaped(), site.host().toHtmlEscaped(), productSupportAddress().toHtmlEscaped());
    MessageBox::about(this, tr("About Tessaro"), text);
}

void Tessaro::openUserGuide()
{
    // Nothing to tell the user when no browser starts; the link is also in the about box.
    QDesktopServices::openUrl(QUrl(productUserGuide()));
}
