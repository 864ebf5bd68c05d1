#pragma once

#include <QtTest>

#include <QTemporaryDir>

namespace tessaro::test {

// Points HOME and the XDG folders at a fresh temporary folder before Qt reads them, so that a test
// never sees or changes the settings and databases of whoever runs it. Lives for the whole run.
class TemporaryHome {
public:
    TemporaryHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The permission bits of `path` itself (a link is not followed); -1 when it cannot be read.
int fileModeOf(const QString &path);

// The folder of test data committed with the sources (tests/data).
QString testDataDirectory();
// The repository's models/ folder, which setup fills with the OCR models.
QString repositoryModelsDirectory();

}  // namespace tessaro::test

// QTEST_MAIN with a temporary HOME set up before the application object exists.
#define TESSARO_TEST_MAIN_IMPL(TestObject, AppClass)                                                 \
    int main(int argc, char *argv[])                                                                 \
    {                                                                                                \
        tessaro::test::TemporaryHome home;                                                           \
        AppClass app(argc, argv);                                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                     \
        TestObject tc;                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                   \
        return QTest::qExec(&tc, argc, argv);                                                        \
    }

#define TESSARO_TEST_MAIN(TestObject) TESSARO_TEST_MAIN_IMPL(TestObject, QApplication)
#define TESSARO_TEST_GUILESS_MAIN(TestObject) TESSARO_TEST_MAIN_IMPL(TestObject, QCoreApplication)
#define TESSARO_TEST_GUI_MAIN(TestObject) TESSARO_TEST_MAIN_IMPL(TestObject, QGuiApplication)
