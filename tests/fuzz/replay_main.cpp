// Runs a fuzz target's entry point over files and folders named on the command line, as libFuzzer
// would over its corpus, so that the normal test suite keeps every seed and every saved crash input
// passing. A missing folder counts as empty; a crash, a broken property or an input that does not
// finish within kInputLimit ends the run.
#include "fuzz_support.h"
#include "hang_watchdog.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Far beyond any input's run, sanitizers and a loaded machine included: an input that takes this
// long hangs, and a hang is a finding like a crash (libFuzzer's own -timeout).
constexpr std::chrono::seconds kInputLimit(120);

} // namespace

int main(int argc, char **argv)
{
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                inputs.append(it.next());
        } else if (QFileInfo(path).isFile()) {
            inputs.append(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    tessaro::test::HangWatchdog watchdog(kInputLimit);
    for (const QString &input : inputs) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
            return 1;
        }
        if (QFileInfo(input).fileName() == QLatin1String("README.md"))
            continue;
        const QByteArray bytes = file.readAll();
        std::printf("%s (%lld bytes)\n", qPrintable(input), static_cast<long long>(bytes.size()));
        std::fflush(stdout);
        watchdog.begin(QFile::encodeName(input));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(inputs.size()));
    return inputs.isEmpty() ? 1 : 0;
}
