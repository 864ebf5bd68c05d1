/*
 * Looks in one folder for GPU backend and vendor runtime libraries and turns what it finds into
 * flags, a suggested layer count and text for the user. The probe first resolves the folder, then
 * tests fixed file names, then runs a wildcard pass for versioned CUDA builds. Runtimes set hints,
 * while a backend library also sets backendFound, which decides the layer count. The text is
 * chosen last, because the wildcard pass can still turn up a CUDA backend. No state is kept
 * between calls.
 */
#include "gpu_backend_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessaro {

namespace {

// The shared objects that llama.cpp's GPU backends and their vendor runtimes install as.
const char *const kCudaBackends[] = {"libggml-cuda.so", "libggml-cuda12.so", "libggml-cuda11.so"};
const char *const kVulkanBackends[] = {"libggml-vulkan.so"};
const char *const kHipBackends[] = {"libggml-hip.so"};
const char *const kCudaRuntimes[] = {"libcublas.so.12", "libcublas.so.11", "libcudart.so.12", "libcudart.so.11.0"};
const char *const kVulkanRuntimes[] = {"libvulkan.so.1"};
const char *const kHipRuntimes[] = {"libamdhip64.so"};
// The wildcard before the suffix covers libggml-cuda-12.4.so, and the one after .so covers
// libcudart.so.12.2.140.
const QStringList kCudaPatterns{QStringLiteral("libggml-cuda*.so"), QStringLiteral("libcublas.so*"),
                                QStringLiteral("libcudart.so*")};

// Taking the array by reference keeps its length N, so lists of different sizes need no count or
// terminator.
template <size_t N>
bool findExact(const QDir &dir, const char *const (&names)[N], QStringList &found)
{
    bool any = false;
    // There is no early return on a hit: a folder with both libcublas.so.12 and libcudart.so.12
    // has to report both names.
    for (const char *name : names) {
        const QString n = QString::fromLatin1(name);
        if (QFileInfo::exists(dir.filePath(n))) {
            found.append(n);
            any = true;
        }
    }
    return any;
}

// The library folder of an installed program (bin/tessaro under a prefix): lib/tessaro.
bool installedLayout(const QString &folder)
{
    // cleanPath() resolves the dots first, so /usr/bin/../lib/tessaro is judged as
    // /usr/lib/tessaro.
    const QDir dir(QDir::cleanPath(folder));
    QDir parent = dir;
    // The order matters: cdUp() moves `parent` from /usr/lib/tessaro to /usr/lib before its name
    // is compared with lib. A folder such as /opt/tessaro passes the first test and fails the
    // last.
    return dir.dirName() == QLatin1String("tessaro") && parent.cdUp() && parent.dirName() == QLatin1String("lib");
}

}  // namespace

QString GpuBackendProbe::libraryFolder(const QString &applicationFolder)
{
    // For /usr/bin this tests /usr/bin/../lib/tessaro and returns /usr/lib/tessaro. isDir() is
    // false for a missing path and for a plain file, and both fall back to the application folder
    // unchanged.
    const QFileInfo installed(QDir(applicationFolder).filePath(QStringLiteral("../lib/tessaro")));
    return installed.isDir() ? QDir::cleanPath(installed.absoluteFilePath()) : applicationFolder;
}

GpuProbeResult GpuBackendProbe::probe(const QString &folder)
{
    GpuProbeResult r;
    const QString path = folder.isEmpty() ? libraryFolder(QCoreApplication::applicationDirPath()) : folder;
    const QDir dir(path);

    // Not const like the other two, since the wildcard pass below may still set it. Backends are
    // searched before runtimes, so they come first in foundFiles.
    bool cudaBackend = findExact(dir, kCudaBackends, r.foundFiles);
    const bool vulkanBackend = findExact(dir, kVulkanBackends, r.foundFiles);
    const bool hipBackend = findExact(dir, kHipBackends, r.foundFiles);
    r.cudaHint = findExact(dir, kCudaRuntimes, r.foundFiles);
    r.vulkanHint = findExact(dir, kVulkanRuntimes, r.foundFiles);
    r.hipHint = findExact(dir, kHipRuntimes, r.foundFiles);
    // A backend counts as a hint as well; |= keeps a hint that a runtime has already set.
    r.cudaHint |= cudaBackend;
    r.vulkanHint |= vulkanBackend;
    r.hipHint |= hipBackend;

    // Versioned builds (libggml-cuda-12.4.so, libcudart.so.12.2.140) only show up by pattern.
    const QStringList matches = dir.entryList(kCudaPatterns, QDir::Files, QDir::Unsorted);
    for (const QString &name : matches) {
        // libggml-cuda.so matches both the exact list and the wildcard, so this check keeps it
        // listed once.
        if (!r.foundFiles.contains(name))
            r.foundFiles.append(name);
        r.cudaHint = true;
        // A match such as libcudart.so.12.2.140 is a runtime and stays a mere hint, while
        // libggml-cuda-12.4.so counts as a backend. Case is ignored because entryList() also
        // ignores it unless QDir::CaseSensitive is given.
        if (name.startsWith(QLatin1String("libggml-cuda"), Qt::CaseInsensitive))
            cudaBackend = true;
    }

    r.backendFound = cudaBackend || vulkanBackend || hipBackend;
    // A folder holding just libcublas.so.12 ends with cudaHint true, backendFound false and 0
    // layers.
    r.suggestedLayers = r.backendFound ? 99 : 0;

    // One text is chosen even when several backends are present, CUDA ahead of Vulkan and Vulkan
    // ahead of HIP; the others still show in the file list.
    if (cudaBackend) {
        r.summary = QStringLiteral("GPU: ggml-cuda found (suggested layers 99)");
        r.details = QStringLiteral(
            "Detected the ggml-cuda backend library.\n"
            "Click \"Apply suggested layers\" to set GPU layers to 99; the model reloads after you confirm.\n"
            "If loading fails, check your NVIDIA driver and CUDA runtime (cudart/cublas) versions.");
    } else if (vulkanBackend) {
        r.summary = QStringLiteral("GPU: ggml-vulkan found (suggested layers 99)");
        r.details = QStringLiteral(
            "Detected the ggml-vulkan backend. You can set GPU layers to 99 and reload the model.");
    } else if (hipBackend) {
        r.summary = QStringLiteral("GPU: ggml-hip found (suggested layers 99)");
        r.details = QStringLiteral("Detected the ggml-hip backend. You can set GPU layers to 99 and reload the model.");
    } else if (installedLayout(path)) {
        // An installed program has no build scripts beside it: it names the folder a backend goes in.
        const QString folderName = QDir::toNativeSeparators(path);
        r.summary = (r.cudaHint || r.vulkanHint || r.hipHint)
                        ? QStringLiteral("GPU: runtime hints found, but no ggml-* backend library")
                        : QStringLiteral("GPU: no backend detected (CPU suggested, layers 0)");
        // arg() replaces both %1 marks with the same folder.
        r.details = QStringLiteral("No ggml-cuda / ggml-vulkan backend found in the program's library folder.\n"
                                   "Currently running CPU inference; keep GPU layers at 0.\n\n"
                                   "To offload to the GPU:\n"
                                   "1. Get the llama.cpp GPU backend of the same release as the libllama.so in %1:\n"
                                   "   libggml-cuda.so (needs the NVIDIA driver and the CUDA runtime) or\n"
                                   "   libggml-vulkan.so (needs a Vulkan driver)\n"
                                   "2. Copy it into %1 (as root where the program is installed for all users)\n"
                                   "3. Restart Tessaro, then click \"Apply suggested layers\" here -> confirm")
                        .arg(folderName);
    } else if (r.cudaHint || r.vulkanHint || r.hipHint) {
        r.summary = QStringLiteral("GPU: runtime hints found, but no ggml-* backend library");
        r.details = QStringLiteral(
            "The directory may contain CUDA/Vulkan runtimes, but libggml-cuda.so / libggml-vulkan.so were not found.\n"
            "Rebuild llama.cpp with CUDA/Vulkan support and place the matching libggml-*.so and libllama.so\n"
            "next to tessaro (see scripts/build_llama_cuda).\n"
            "Keep GPU layers at 0 for now.");
    } else {
        r.summary = QStringLiteral("GPU: no backend detected (CPU suggested, layers 0)");
        r.details = QStringLiteral(
            "No ggml-cuda / ggml-vulkan found in the app folder.\n"
            "Currently running CPU inference; keep GPU layers at 0.\n\n"
            "Quick steps to enable CUDA:\n"
            "1. Install the CUDA Toolkit (matching your driver)\n"
            "2. Run scripts/build_llama_cuda to build llama.cpp with CUDA\n"
            "3. Copy libllama/libggml*.so from build/bin next to tessaro\n"
            "4. Click \"Apply suggested layers\" here -> confirm");
    }
    if (!r.foundFiles.isEmpty())
        r.details += QStringLiteral("\n\nFound files:\n- ") + r.foundFiles.join(QStringLiteral("\n- "));
    // Added whichever branch ran, so a user whose library was not found can see which folder was
    // searched.
    r.details += QStringLiteral("\n\nApp folder:\n") + QDir::toNativeSeparators(path);
    return r;
}

}  // namespace tessaro
