/*
 * Sets up what a test of the application window needs around it and plays the user's part in it.
 * One class builds a temporary application folder and another keeps a system-tray process running;
 * both tie their resource to the object's lifetime. The functions find menu entries, type text and
 * answer a modal dialog. The dialog helper must be armed before the dialog opens, because it works
 * from a timer that fires inside the dialog's own event loop.
 */
#include "app_test_fixtures.h"

#include "test_environment.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

namespace tessaro::test {

// The models folder comes first, since QFile::copy creates no missing directories. The OCR models
// are linked and not copied, and removing the temporary folder takes away the link but not its
// target.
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

// Asks politely first and kills after three seconds. The last wait collects a killed process, so
// that QProcess is not destroyed while it still runs; it returns at once when the process has
// already ended.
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
        // The text is copied before the mark is removed, so the action keeps its mnemonic: "&File"
        // matches "File".
        for (QAction *action : menu->actions()) {
            // The entries carry mnemonics; a test names an entry by what the user reads.
            if (QString(action->text()).remove(QLatin1Char('&')) == text)
                return action;
        }
    }
    return nullptr;
}

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The limit is ASCII: "a" is sent as a key click, while "é" (0xE9) already takes the route
        // below. sendEvent delivers synchronously, which is why the events can live on the stack.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

std::shared_ptr<ExportDialogAnswer> answerHistoryExportDialog(const ExportDialogAnswer &answer)
{
    // The caller's answer is copied, and the handler shares ownership of the copy, so the record
    // stays valid even if the caller drops the returned pointer.
    auto record = std::make_shared<ExportDialogAnswer>(answer);
    auto *timer = new QTimer(qApp);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    timer->setInterval(10);
    // With the timer as context object, deleting it also ends the connection and frees the
    // captured pointers.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, record, waited] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("historyExportDialog")) {
            // A bound in time, not in ticks, which a loaded machine spaces out. Whatever modal
            // window is open by then is closed, so that the test fails instead of waiting for ever.
            if (waited->elapsed() > 60000) {
                if (dialog)
                    QTest::keyClick(dialog, Qt::Key_Escape);
                timer->deleteLater();
            }
            return;
        }
        // Typed keys go through the shortcuts of the active window's focus widget first: until the
        // window manager has activated the dialog, the main window's Escape would take the key.
        if (!dialog->isActiveWindow() && waited->elapsed() < 60000)
            return;
        // Stopped before any input is sent, since the clicks below may let events run and the
        // handler must not start a second time. The deletion is deferred because this code runs
        // inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        record->seen = true;
        record->title = dialog->windowTitle();
        auto *format = dialog->findChild<QRadioButton *>(
            record->encrypted ? QStringLiteral("encryptedFormatButton") : QStringLiteral("plainFormatButton"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("exportPasswordEdit"));
        auto *confirmation = dialog->findChild<QLineEdit *>(QStringLiteral("exportPasswordConfirmationEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        // When a control is missing, `seen` and the title are filled in and the rest of the record
        // keeps its earlier values.
        if (!format || !password || !confirmation || !buttons) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // On the indicator: the rest of the button's width takes no clicks.
        QTest::mouseClick(format, Qt::LeftButton, {}, QPoint(8, format->height() / 2));
        // Looked at after the format was clicked, as that choice may enable or disable the fields.
        if (password->isEnabled()) {
            typeText(password, record->password);
            typeText(confirmation, record->confirmation);
        }
        // The state of OK and the hint are read before a button is pressed, because pressing it
        // may close the dialog.
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        record->okEnabled = ok && ok->isEnabled();
        if (auto *hint = dialog->findChild<QLabel *>(QStringLiteral("exportPasswordHint")))
            record->hint = hint->text();
        // With Ok requested but disabled, the first two conditions both fail and the dialog is
        // left by Escape, so a modal loop does not stay open.
        if (record->button == ExportDialogAnswer::Ok && record->okEnabled)
            QTest::mouseClick(ok, Qt::LeftButton);
        else if (record->button == ExportDialogAnswer::Cancel)
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    timer->start();
    return record;
}

} // namespace tessaro::test
