#include "model_session.h"

#include "background_model_loader.h"
#include "block_translator.h"
#include "hy_mt_engine.h"
#include "model_locator.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace tessaro {

namespace {
constexpr int kInterruptPollMs = 50;
}

ModelSession::ModelSession(const QString &applicationDirectory)
    : m_applicationDirectory(applicationDirectory)
    , m_engine(std::make_unique<HyMtEngine>())
{
}

ModelSession::~ModelSession()
{
    // The loader first: it waits for a load still running, which calls into the engine. It waits
    // only a few seconds; an engine that a hanging load may still be in is left to the process's end.
    const bool loadsEnded = !m_loader || m_loader->finishLoads();
    m_loader.reset();
    if (!loadsEnded)
        static_cast<void>(m_engine.release());
    m_engine.reset();
}

QString ModelSession::findModelFile() const
{
    return ModelLocator::findModelFile(m_applicationDirectory);
}

QString ModelSession::noModelMessage() const
{
    QStringList lines{QStringLiteral("No translation model was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) "
                                     "in one of these folders, or name a model file with --model:")};
    for (const QString &folder : ModelLocator::searchDirectories(m_applicationDirectory))
        lines.append(QStringLiteral("  ") + QDir::toNativeSeparators(QDir::cleanPath(folder)));
    return lines.join(QLatin1Char('\n'));
}

bool ModelSession::load(const QString &modelFile, int gpuLayers, const std::atomic<bool> &interrupted, QString *error)
{
    if (!QFileInfo(modelFile).isFile()) {
        *error = QStringLiteral("%1: no such model file").arg(modelFile);
        return false;
    }
    m_engine->setGpuLayers(gpuLayers);
    m_loader = std::make_unique<BackgroundModelLoader>(m_engine.get(), m_applicationDirectory);

    QEventLoop loop;
    bool finished = false;
    bool ok = false;
    QString failure;
    QObject::connect(m_loader.get(), &BackgroundModelLoader::loadFinished, &loop,
                     [&](bool loaded, const QString &, const QString &why) {
                         finished = true;
                         ok = loaded;
                         failure = why;
                         loop.quit();
                     });
    // The interrupt arrives on a thread of its own; the wait looks at it now and then.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (interrupted.load())
            loop.quit();
    });
    poll.start(kInterruptPollMs);
    m_loader->startLoading(modelFile);
    if (!finished)
        loop.exec();
    if (!finished) {
        *error = QStringLiteral("Translation stopped");
        return false;
    }
    if (!ok) {
        *error = failure.isEmpty() ? m_engine->statusText() : failure;
        return false;
    }
    return true;
}

std::unique_ptr<BlockTranslator> ModelSession::acquireTranslator(QString *error)
{
    return m_engine->acquireBlockTranslator(error);
}

} // namespace tessaro
