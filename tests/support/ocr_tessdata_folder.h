#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaro::test {

// A temporary tessdata folder with a chosen set of languages: each name links to the installed
// traineddata file of `source` (eng, chi_sim), or, for the names of `broken`, a garbage file.
class OcrTessdataFolder {
public:
    struct Language {
        QString name;    // file name without ".traineddata"
        QString source;  // installed language it links to
    };
    explicit OcrTessdataFolder(const QList<Language> &languages = {}, const QStringList &broken = {});
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }

    // The system's tessdata folder that the links point into.
    static QString systemTessdata();

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

}  // namespace tessaro::test
