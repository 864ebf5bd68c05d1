// The switch between the two engines the window translates with: the local model (the default,
// which makes no network request) and an OpenAI-compatible inference server. Only one is in use at a
// time; with the server the local model is freed, since it can take more than a gigabyte.
#include "tessaro_window.h"

#include "app_settings.h"
#include "background_model_loader.h"
#include "hy_mt_engine.h"
#include "message_box.h"
#include "secret_store.h"
#include "server_connection.h"
#include "server_engine.h"
#include "status_panel_text.h"
#include "ui_tessaro.h"

#include <QCoreApplication>
#include <QStatusBar>

using namespace tessaro;

StreamingTranslationEngine *Tessaro::activeEngine() const
{
    if (m_serverChosen)
        return m_serverEngine.get();
    return m_engine.get();
}

void Tessaro::applyEngineChoice()
{
    const bool server = AppSettings::instance().engineMode == AppSettings::EngineMode::InferenceServer;
    // A request still running on the engine left behind ends now; its result comes back as any
    // stopped one.
    if (server != m_serverChosen && activeEngine()->isBusy())
        stopTranslation();
    m_serverChosen = server;
    if (server) {
        // A load still running is freed when it ends (onModelLoadCompleted).
        if (!m_modelLoader->isLoading() && m_engine->isReady()) {
            m_engine->unloadModel();
            m_modelLoader->removeTemporaryCopies();
        }
        m_modelStatus = [this] { return m_serverEngine->statusText(); };
        configureServer();
    } else {
        ++m_keyReads; // a key still being read is for the server no longer in use
        if (m_modelLoader->isLoading()) {
            m_modelStatus = [] { return tr("Loading model in background…"); };
        } else if (m_engine->isReady()) {
            m_modelStatus = [this] { return m_engine->statusText(); };
        } else {
            loadModelInBackground();
        }
    }
    refreshStatusPanel();
    updateModeUi();
}

void Tessaro::configureServer()
{
    AppSettings &settings = AppSettings::instance();
    // The status names the server at once; the key follows from the store.
    m_serverEngine->setConfig(serverConfigFromSettings(settings, m_apiKey));
    const quint64 read = ++m_keyReads;
    m_secrets->read(SecretStore::apiKeyName(), [this, read](const SecretResult &result) {
        if (read != m_keyReads || !m_serverChosen)
            return;
        if (result.status == SecretResult::Status::Failed)
            statusBar()->showMessage(result.error, 10000); // the key known so far stays in use
        else
            m_apiKey = result.secret; // without a store: what the user gave this run, if anything
        m_serverEngine->setConfig(serverConfigFromSettings(AppSettings::instance(), m_apiKey));
        m_serverEngine->learnCapacity();
    });
}

void Tessaro::onServerStatus()
{
    if (!m_serverChosen)
        return;
    m_modelStatus = [this] { return m_serverEngine->statusText(); };
    refreshStatusPanel();
}

void Tessaro::updateEngineTexts()
{
    QLabel *label = m_ui->subtitleLabel;
    if (!m_serverChosen) {
        // The form's own text, as retranslateUi sets it, while the local model translates.
        label->setWordWrap(false);
        label->setToolTip(QString());
        label->setMinimumHeight(0);
        label->setText(QCoreApplication::translate("TessaroClass", "Offline · No Internet"));
        return;
    }
    // An address and a model name are longer than the side bar is wide: the line wraps, between
    // the parts rather than inside the model's name, and the window keeps room for it.
    const QString summary = serverSummaryText(m_serverEngine->config());
    label->setWordWrap(true);
    label->setText(withUnbrokenNames(summary));
    label->setToolTip(summary);
    const QMargins margins = m_ui->sideBarLayout->contentsMargins();
    label->setMinimumHeight(label->heightForWidth(m_ui->sideBar->maximumWidth() - margins.left() - margins.right()));
}

bool Tessaro::askForApiKey(const QString &refusal)
{
    // With a secret store the key is the store's, and the settings are where it is changed.
    if (!m_serverChosen || m_apiKeyAsked || !SecretStore::keptInMemoryOnly() || !isAuthenticationRefusal(refusal))
        return false;
    m_apiKeyAsked = true;
    const InferenceServerConfig config = m_serverEngine->config();
    // The settings dialog's own words for a key that no store keeps.
    const QString label =
        tr("Enter the API key of the server at %1.").arg(serverHostText(QUrl(config.baseUrl))) + QStringLiteral("\n") +
        QCoreApplication::translate("tessaro::SettingsDialog",
                                    "No secret store is available: the key is kept only until Tessaro quits.");
    bool ok = false;
    const QString key = MessageBox::text(this, QCoreApplication::translate("tessaro::SettingsDialog", "API key"), label,
                                         QLineEdit::Password, &ok)
                            .trimmed();
    if (!ok || key.isEmpty())
        return false;
    m_apiKey = key;
    // Into the store's stand-in in memory, where the settings dialog finds it for the rest of the run.
    m_secrets->write(SecretStore::apiKeyName(), key);
    m_serverEngine->setConfig(serverConfigFromSettings(AppSettings::instance(), m_apiKey));
    // What the server would not tell without the key (its slots, for the batch).
    m_serverEngine->learnCapacity();
    return true;
}
