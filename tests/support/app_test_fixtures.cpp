#include "app_test_fixtures.h"

#include "test_environment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace tessaro::test {

AppFolder::AppFolder(const QString &modelFile, bool withOcrModels)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("models"));
    if (!modelFile.isEmpty())
        QFile::copy(modelFile, m_dir.filePath(QStringLiteral("models/Hy-MT2-1.8B-Q4_K_M.gguf")));
    if (withOcrModels)
        QFile::link(repositoryModelsDirectory() + QStringLiteral("/ocr"), m_dir.filePath(QStringLiteral("models/ocr")));
}

TrayHost::TrayHost()
{
    m_process.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"),
                                               QStringLiteral("--align"), QStringLiteral("right"),
                                               QStringLiteral("--widthtype"), QStringLiteral("request"),
                                               QStringLiteral("--height"), QStringLiteral("24")});
    m_process.waitForStarted(5000);
}

TrayHost::~TrayHost()
{
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

QAction *menuAction(QMenuBar *bar, const QString &text)
{
    for (QMenu *menu : bar->findChildren<QMenu *>()) {
        for (QAction *action : menu->actions()) {
            // The entries carry mnemonics; a test names an entry by what the user reads.
            if (QString(action->text()).remove(QLatin1Char('&')) == text)
                return action;
        }
    }
    return nullptr;
}

} // namespace tessaro::test
