#pragma once

#include <QProcess>

class QAction;
class QMenuBar;
#include <QString>
#include <QTemporaryDir>

namespace tessaro::test {

// An application folder for the window: models/ holds `modelFile` (none when empty) under the
// name the locator prefers, and with `withOcrModels` a link to the repository's OCR models.
class AppFolder {
public:
    explicit AppFolder(const QString &modelFile, bool withOcrModels = false);
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// trayer, an XEmbed system-tray host, on the test display for the object's lifetime.
class TrayHost {
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost &) = delete;
    TrayHost &operator=(const TrayHost &) = delete;

private:
    QProcess m_process;
};

// The entry of any menu of `bar` whose text, less its mnemonic mark, is `text`; null when there is
// none.
QAction *menuAction(QMenuBar *bar, const QString &text);

} // namespace tessaro::test
