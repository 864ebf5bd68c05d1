#include "ui_language.h"

#include "app_settings.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <QWidget>

namespace tessaro {

namespace {

// One translator for the whole process, reused for every switch, so that removing "the" translator
// before loading the next catalog always takes the previous catalog out.
QTranslator &processTranslator()
{
    static QTranslator translator;
    return translator;
}

// Qt's own texts (the Yes and No of a question box, the file dialogs) in the same language, from the
// distribution's Qt catalogs where they are installed.
QTranslator &qtTranslator()
{
    static QTranslator translator;
    return translator;
}

QString catalogPath(const QString &candidate)
{
    return QStringLiteral(":/i18n/tessaro_%1.qm").arg(candidate);
}

} // namespace

const QList<UiLanguage> &uiLanguages()
{
    static const QList<UiLanguage> languages{
        {QStringLiteral("auto"), QString()},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("zh_CN"), QStringLiteral("简体中文")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("pt_BR"), QStringLiteral("Português (Brasil)")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
    };
    return languages;
}

bool installUiTranslator()
{
    // A translator installed into a bare core application would have no windows to translate, and
    // the language-change events of a switch go to widgets.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;

    QTranslator &translator = processTranslator();
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::removeTranslator(&qtTranslator());

    QString code = AppSettings::instance().language.trimmed().replace(QLatin1Char('-'), QLatin1Char('_'));
    if (code.isEmpty() || code.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        code = QLocale::system().name();
    code = code.toLower();

    // English texts are the sources themselves: English variants and the C locale of a session
    // without a language look for no catalog of their own.
    QStringList candidates;
    const QString languagePart = code.section(QLatin1Char('_'), 0, 0);
    if (languagePart != QLatin1String("en") && languagePart != QLatin1String("c") &&
        languagePart != QLatin1String("posix")) {
        candidates.append(code);
        if (languagePart != code)
            candidates.append(languagePart);
    }

    for (const QString &candidate : qAsConst(candidates)) {
        if (candidate.isEmpty())
            continue;
        const QString path = catalogPath(candidate);
        // QTranslator::load would quietly fall back from tessaro_de_at to tessaro_de by cutting the
        // name at "_"; the candidates above are that fallback, with a warning for each miss, so only
        // the exact file may be loaded.
        if (QFileInfo(path).isFile() && translator.load(path)) {
            QCoreApplication::installTranslator(&translator);
            if (qtTranslator().load(QLocale(candidate), QStringLiteral("qtbase"), QStringLiteral("_"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                QCoreApplication::installTranslator(&qtTranslator());
            return true;
        }
        qWarning() << "[i18n] translation file not found:" << path;
    }
    // Whoever reads the English texts gets their plural forms ("1 entry"), the one thing the
    // sources cannot say by themselves; the English catalog holds nothing else.
    if (translator.load(catalogPath(QStringLiteral("en"))))
        QCoreApplication::installTranslator(&translator);
    return true;
}

void applyLanguage()
{
    if (!installUiTranslator())
        return;
    // Sent, not posted: when this returns, every window already shows the new language. Installing
    // and removing the translator also posts such events; handling one twice is harmless.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &event);
    }
}

} // namespace tessaro
