// The translation model loads on a thread of its own so that the window stays responsive; its
// outcome comes back here, on the main thread, for the status panel and the status bar. Without a
// model the window tells the user where to put one, and loads it as soon as it is there.
#include "tessaro_window.h"

#include "background_model_loader.h"
#include "hy_mt_engine.h"
#include "message_box.h"
#include "model_folder_watcher.h"
#include "model_locator.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QUrl>

using namespace tessaro;

namespace {
QString attemptKey(const QString &path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1|%2|%3").arg(path).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}
}  // namespace

void Tessaro::loadModelInBackground()
{
    m_modelStatus = [] { return tr("Loading model in background…"); };
    refreshStatusPanel();
    m_lastModelAttempt = attemptKey(m_modelLoader->start());
    // start() has created the user's folder, so it is among the folders watched.
    m_modelWatcher->watch(ModelLocator::searchDirectories(m_environment.applicationFolder));
}

void Tessaro::onModelFileReady(const QString &path)
{
    // The server translates: a model file that appears is loaded when the local model is chosen.
    if (m_serverChosen || m_engine->isReady() || m_modelLoader->isLoading())
        return;
    const QString key = attemptKey(path);
    if (key == m_lastModelAttempt)
        return;
    m_lastModelAttempt = key;
    m_modelStatus = [] { return tr("Loading model in background…"); };
    refreshStatusPanel();
    m_modelLoader->startLoading(path);
}

void Tessaro::onModelLoadCompleted(bool ok, const QString &failure)
{
    m_modelLoadEnded = true;
    if (m_serverChosen) {
        // A load that was running when the server was chosen: its model is not wanted now.
        if (!m_modelLoader->isLoading()) {
            m_engine->unloadModel();
            m_modelLoader->removeTemporaryCopies();
        }
        emit modelLoadFinished(ok);
        return;
    }
    if (failure.isEmpty())
        m_modelStatus = [this] { return m_engine->statusText(); };
    else
        m_modelStatus = [failure] { return failure; };
    refreshStatusPanel();
    if (ok) {
        statusBar()->showMessage(tr("Model ready · multi-language translation"), 5000);
        m_prepareTimer.start();
    } else {
        statusBar()->showMessage(tr("Model failed to load. Please check the model file."), 10000);
    }
    // A file that arrived (or was finished) while this load ran is picked up now.
    if (!m_engine->isReady())
        m_modelWatcher->recheck();
    emit modelLoadFinished(ok);
}

void Tessaro::showModelNotReady()
{
    // While a load runs, or a new model file is still being copied in, the model is on its way.
    const QString found = ModelLocator::findModelFile(m_environment.applicationFolder);
    const bool arriving = m_modelWatcher->isSettling() && !found.isEmpty() && attemptKey(found) != m_lastModelAttempt;
    if (!m_modelLoadEnded || m_modelLoader->isLoading() || arriving) {
        MessageBox::information(this, tr("Model not ready"),
                                tr("The translation model is still loading. If this message keeps appearing, make "
                                   "sure the models folder is next to the program, then restart Tessaro."));
        return;
    }
    const QString folder =
        QDir::toNativeSeparators(ModelLocator::userModelsDirectory(m_environment.applicationFolder));
    const QString text =
        found.isEmpty()
            ? tr("No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; Tessaro loads it as "
                 "soon as the copy is complete.")
                  .arg(folder)
            : tr("%1\n\nPlace a working model file in %2; Tessaro loads it as soon as the copy is complete.")
                  .arg(modelStatus(), folder);
    if (MessageBox::informationWithAction(this, tr("Model not ready"), text, tr("Open models folder")))
        openModelsFolder();
}

void Tessaro::openModelsFolder()
{
    const QString folder = ModelLocator::userModelsDirectory(m_environment.applicationFolder);
    QDir().mkpath(folder);
    // A file manager that does not start reports that itself; the path is in the box's text.
    MessageBox::openUrl(QUrl::fromLocalFile(folder));
}
