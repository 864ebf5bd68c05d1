/*
 * Supplies text of a wanted token length, a model file and the machine's load to benchmarks. The
 * model is written to the user's cache folder once and reused by later runs; the functions share
 * no other state.
 */
#include "bench_document.h"

#include "bench_model_writer.h"

#include <llama.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <fstream>

namespace tessaro::bench {

QString paragraphOfTokens(const llama_vocab *vocab, int tokens, int seed)
{
    static const char *words[] = {"the ",     "report ",  "describes ", "how ",    "rivers ",  "shape ",
                                  "valleys ", "over ",    "centuries ", "while ",  "farmers ", "adapt ",
                                  "their ",   "fields ",  "to ",        "floods ", "and ",     "droughts, ",
                                  "which ",   "changes ", "trade ",     "routes. "};
    constexpr int kWords = int(sizeof words / sizeof *words);
    QByteArray text;
    for (int i = 0;; ++i) {
        // Without an output buffer llama_tokenize returns the needed count as a negative number.
        // The whole text is counted again each time, since a new word can merge with what precedes
        // it.
        const int count = -llama_tokenize(vocab, text.constData(), int32_t(text.size()), nullptr, 0, false, false);
        if (count >= tokens)
            break;
        text += words[(i * 5 + seed * 3) % kWords];
    }
    return QString::fromLatin1(text).trimmed();
}

QString benchModelPath()
{
    const QString cacheDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                 .filePath(QStringLiteral("tessaro-bench"));
    QDir().mkpath(cacheDir);
    const QString path = QDir(cacheDir).filePath(QStringLiteral("hymt-1.8b-shape-random-q4_k_m-v2.gguf"));
    // An existing file is taken unchecked, so a change to the model's content needs a new file
    // name.
    if (QFileInfo::exists(path))
        return path;
    std::printf("Writing the benchmark model to %s ...\n", qPrintable(path));
    std::fflush(stdout);
    // Writing under a name with the process id and renaming afterwards keeps a half-written model
    // from being found under the final path.
    const QString partial = path + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QString error;
    if (!writeRandomQ4KMModel(BenchModelShape(), partial, &error) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        std::fprintf(stderr, "cannot write the model: %s\n", qPrintable(error));
        return QString();
    }
    return path;
}

double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    // Stays -1 when the file cannot be opened.
    double load = -1;
    file >> load;
    return load;
}

} // namespace tessaro::bench
