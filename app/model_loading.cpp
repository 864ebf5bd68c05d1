// The translation model loads on a thread of its own so that the window stays responsive; its
// outcome comes back here, on the main thread, for the status panel and the status bar.
#include "tessaro_window.h"

#include "background_model_loader.h"
#include "hy_mt_engine.h"

#include <QStatusBar>

using namespace tessaro;

void Tessaro::loadModelInBackground()
{
    m_modelStatus = tr("Loading model in background…");
    refreshStatusPanel();
    m_modelLoader->start();
}

void Tessaro::onModelLoadCompleted(bool ok)
{
    m_modelStatus = m_engine->statusText();
    refreshStatusPanel();
    if (ok)
        statusBar()->showMessage(tr("Model ready · multi-language translation"), 5000);
    else
        statusBar()->showMessage(tr("Model failed to load. Please check the model file."), 10000);
    emit modelLoadFinished(ok);
}
