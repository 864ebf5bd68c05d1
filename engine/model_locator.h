#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

namespace tessaro {

// Model files may ship with a scrambled header, so that a plain GGUF tool does not pick them up.
// Whoever packages a model file must use this same key: XOR each of the first kScrambledHeaderBytes
// (64) bytes of the GGUF file with kModelHeaderXorKey (0x5A), leave every later byte as it is, and
// ship the result as "tessaro.dat". The step is its own inverse: applied again it restores the file.
constexpr unsigned char kModelHeaderXorKey = 0x5A;
constexpr int kScrambledHeaderBytes = 64;

// Finds the models folder and the translation model file in it. Nothing is cached: every call
// looks at the file system again.
//
// A program run from its build tree or unpacked as one folder keeps its models beside it; an
// installed program (bin/tessaro under a prefix) has none there, and finds them in the user's data
// folder (~/.local/share/Tessaro/models) or in a system data folder (<prefix>/share/tessaro/models,
// /usr/share/tessaro/models …), where the install puts the OCR models.
class ModelLocator {
public:
    // The "models" folder beside the executable when it holds the OCR detector, "tessaro.dat" or any
    // "*.gguf"; otherwise the first existing folder of "../../../models", "../../models" (relative to
    // the executable's folder, by canonical path) and "models"; the default "models" folder when
    // none exists.
    static QString modelsDirectory();
    // The same, for an executable in `applicationDirectory`.
    static QString modelsDirectory(const QString &applicationDirectory);

    // The model file to load from modelsDirectory(): a preferred name, else a Q4_K_M, Q6_K or Q8_0
    // GGUF in listing order, else any GGUF, else the path of "tessaro.dat", which then does not exist.
    static QString modelFilePath();
    // The same, for the given models folder.
    static QString modelFilePath(const QString &modelsDirectory);

    // Every folder a model is looked for in, in this order, without repeats; they need not exist:
    // modelsDirectory(applicationDirectory), the user's data folder (userDataModelsDirectory), the
    // program's own data folder (<applicationDirectory>/../share/tessaro/models), then
    // "tessaro/models" in each system data folder (XDG_DATA_DIRS: /usr/local/share, /usr/share).
    static QStringList searchDirectories(const QString &applicationDirectory);
    // ~/.local/share/Tessaro/models, from the platform's per-user data location.
    static QString userDataModelsDirectory();
    // The folder the user is told to put a model in: modelsDirectory(applicationDirectory) when it
    // exists (a build tree, or a program unpacked with its models folder), else the user's data
    // folder. An absolute path.
    static QString userModelsDirectory(const QString &applicationDirectory);
    // The first model file that exists, searching searchDirectories in order and each folder as
    // modelFilePath does; empty when there is none.
    static QString findModelFile(const QString &applicationDirectory);
    // The first of searchDirectories whose "ocr" subfolder holds the OCR detector; when none does,
    // modelsDirectory(applicationDirectory).
    static QString ocrModelsDirectory(const QString &applicationDirectory);
};

// Writes a loadable copy of a header-scrambled model into this user's private copy folder
// (openModelCopyFolder) and returns its path ("tessaro_model_<uuid>.gguf", mode 0600); the caller
// owns the copy and deletes it. Empty when no copy is needed or none could be made:
// - the file is already plain GGUF, cannot be opened, is shorter than the header, or is not
//   scrambled with our key: `error` stays empty and the file is to be loaded as it is;
// - something other than a regular file is at `path` (a FIFO, a device): it is opened without
//   waiting, not read, and `error` says so;
// - the copy cannot be written whole (no private folder, the copy cannot be created, a write fails,
//   the source cannot be positioned or read, or it ends before its size): the partial copy is
//   removed and `error` says what failed, naming the source by its file name.
QString unscrambleModelHeader(const QString &path, QString *error = nullptr);
// The same from an open source device; `sourceName` names it in `error`.
QString unscrambleModelHeader(QIODevice &source, const QString &sourceName, QString *error = nullptr);

} // namespace tessaro
