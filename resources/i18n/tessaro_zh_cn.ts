<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>LlamaRuntime</name>
    <message>
        <source>Model not loaded</source>
        <translation>模型未加载</translation>
    </message>
    <message>
        <source>Tokenization failed</source>
        <translation>分词失败</translation>
    </message>
    <message>
        <source>Inference decoding failed</source>
        <translation>推理解码失败</translation>
    </message>
    <message>
        <source>Token decode failed</source>
        <translation>词元解码失败</translation>
    </message>
    <message>
        <source>Context length insufficient; please shorten the source text</source>
        <translation>上下文长度不足，请缩短原文</translation>
    </message>
    <message>
        <source>Model produced no output</source>
        <translation>模型未产生任何输出</translation>
    </message>
    <message>
        <source>Translation stopped</source>
        <translation>翻译已停止</translation>
    </message>
</context>
<context>
    <name>LocalHistory</name>
    <message>
        <source>History not open</source>
        <translation>历史记录未打开</translation>
    </message>
    <message>
        <source>History open failed: %1</source>
        <translation>历史记录打开失败：%1</translation>
    </message>
    <message>
        <source>History table creation failed</source>
        <translation>历史记录表创建失败</translation>
    </message>
    <message>
        <source>History not saved: %1</source>
        <translation>历史记录未保存：%1</translation>
    </message>
    <message numerus="yes">
        <source>History · %n entries · local only</source>
        <translation>
            <numerusform>历史记录 · %n 条 · 仅存于本地</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TermBase</name>
    <message>
        <source>Glossary not open</source>
        <translation>术语表未打开</translation>
    </message>
    <message>
        <source>Glossary open failed</source>
        <translation>术语表打开失败</translation>
    </message>
    <message>
        <source>Glossary not ready</source>
        <translation>术语表尚未就绪</translation>
    </message>
    <message>
        <source>Cannot open CSV</source>
        <translation>无法打开 CSV</translation>
    </message>
    <message>
        <source>No terms imported (need source,target columns)</source>
        <translation>未导入任何术语（需要 source,target 两列）</translation>
    </message>
    <message>
        <source>Cannot write CSV</source>
        <translation>无法写入 CSV</translation>
    </message>
    <message>
        <source>Rows with only one column: %1</source>
        <translation>只有一列的行：%1</translation>
    </message>
    <message>
        <source>Rows without a source term or a translation: %1</source>
        <translation>缺少源术语或译文的行：%1</translation>
    </message>
    <message>
        <source>Rows holding a NUL character: %1</source>
        <translation>包含 NUL 字符的行：%1</translation>
    </message>
    <message>
        <source>%1 of %2 rows imported.</source>
        <translation>已导入 %1 行（共 %2 行）。</translation>
    </message>
    <message>
        <source>The glossary could not be written, so nothing was imported: %1</source>
        <translation>无法写入术语表，因此未导入任何内容：%1</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied</source>
        <translation>术语表：已应用 %1 个术语（共 %2 个）</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied; missing: %3</source>
        <translation>术语表：已应用 %1 个术语（共 %2 个）；缺少：%3</translation>
    </message>
    <message numerus="yes">
        <source>Glossary: %n terms</source>
        <translation>
            <numerusform>术语表：%n 条术语</numerusform>
        </translation>
    </message>
    <message>
        <source>Rows repeating the source term of an earlier row, which they replaced: %1</source>
        <translation>与前面某行源术语重复并替换了该行的行：%1</translation>
    </message>
</context>
<context>
    <name>Tessaro</name>
    <message>
        <source>Batch Translate</source>
        <translation>批量翻译</translation>
    </message>
    <message>
        <source>Please wait for the translation model to finish loading.</source>
        <translation>请等待翻译模型加载完成。</translation>
    </message>
    <message>
        <source>Select TXT / Markdown / Word / PDF (local translation)</source>
        <translation>选择 TXT / Markdown / Word / PDF（本地翻译）</translation>
    </message>
    <message>
        <source>Documents (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;All files (*.*)</source>
        <translation>文档 (*.txt *.md *.markdown *.docx *.pdf);;文本 (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;所有文件 (*.*)</translation>
    </message>
    <message>
        <source>Batch translating…</source>
        <translation>正在批量翻译…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Translating: %1</source>
        <translation>正在翻译：%1</translation>
    </message>
    <message>
        <source>Succeeded %1 / %2 files.
Translations written to *.translated.txt next to each source</source>
        <translation>成功翻译 %1 / %2 个文件。
译文已写入各源文件旁的 *.translated.txt</translation>
    </message>
    <message>
        <source>Failed:</source>
        <translation>失败：</translation>
    </message>
    <message>
        <source>Batch translation complete</source>
        <translation>批量翻译完成</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>extracting text</source>
        <translation>正在提取文本</translation>
    </message>
    <message>
        <source>%1 · %2 %3/%4</source>
        <translation>%1 · %2 %3/%4</translation>
    </message>
    <message>
        <source>%1: cannot read</source>
        <translation>%1：无法读取</translation>
    </message>
    <message>
        <source>%1: file too large to translate as text (over 64 MiB)</source>
        <translation>%1：文件过大，无法作为文本翻译（超过 64 MiB）</translation>
    </message>
    <message>
        <source>%1: empty text</source>
        <translation>%1：文本为空</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>翻译失败</translation>
    </message>
    <message>
        <source>%1: cannot write translation</source>
        <translation>%1：无法写入译文</translation>
    </message>
    <message>
        <source>Filter history</source>
        <translation>筛选历史记录</translation>
    </message>
    <message>
        <source>Lookup</source>
        <translation>查词</translation>
    </message>
    <message>
        <source>Examples</source>
        <translation>例句</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>译文</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>清空历史记录</translation>
    </message>
    <message>
        <source>Clear all local translation history? This cannot be undone.</source>
        <translation>确定要清空所有本地翻译历史记录吗？此操作无法撤销。</translation>
    </message>
    <message>
        <source>History cleared</source>
        <translation>历史记录已清空</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>导出历史记录</translation>
    </message>
    <message>
        <source>Encrypted history (*.tessarohist)</source>
        <translation>加密的历史记录 (*.tessarohist)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>History exported: %1</source>
        <translation>历史记录已导出：%1</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>Tessaro (tray resident)</source>
        <translation>Tessaro（常驻托盘）</translation>
    </message>
    <message>
        <source>Translate (sentence)</source>
        <translation>翻译（整句）</translation>
    </message>
    <message>
        <source>History</source>
        <translation>历史记录</translation>
    </message>
    <message>
        <source>Minimized to the tray. Click &quot;Quit Completely&quot; to actually exit.</source>
        <translation>已最小化到托盘。点击“完全退出”可真正退出程序。</translation>
    </message>
    <message>
        <source>GPU layers updated, reloading model…</source>
        <translation>GPU 层数已更新，正在重新加载模型…</translation>
    </message>
    <message>
        <source>Loading model in background…</source>
        <translation>正在后台加载模型…</translation>
    </message>
    <message>
        <source>Model ready · multi-language translation</source>
        <translation>模型已就绪 · 多语言翻译</translation>
    </message>
    <message>
        <source>Model failed to load. Please check the model file.</source>
        <translation>模型加载失败，请检查模型文件。</translation>
    </message>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · 划词翻译</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>正在翻译…</translation>
    </message>
    <message>
        <source>Running local OCR…</source>
        <translation>正在运行本地 OCR…</translation>
    </message>
    <message>
        <source>Screenshot cancelled</source>
        <translation>已取消截图</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot OCR</source>
        <translation>Tessaro · 截图 OCR</translation>
    </message>
    <message>
        <source>OCR not completed</source>
        <translation>OCR 未完成</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot Translate</source>
        <translation>Tessaro · 截图翻译</translation>
    </message>
    <message>
        <source>Offline mode · %1</source>
        <translation>离线模式 · %1</translation>
    </message>
    <message>
        <source>Model awaiting load</source>
        <translation>模型等待加载</translation>
    </message>
    <message>
        <source>History awaiting load</source>
        <translation>历史记录等待加载</translation>
    </message>
    <message>
        <source>Glossary awaiting load</source>
        <translation>术语表等待加载</translation>
    </message>
    <message>
        <source>Offline mode · Initializing…</source>
        <translation>离线模式 · 正在初始化…</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Source text</source>
        <translation>原文</translation>
    </message>
    <message>
        <source>The text to translate. Ctrl+Enter translates it.</source>
        <translation>要翻译的文本。按 Ctrl+Enter 即可翻译。</translation>
    </message>
    <message>
        <source>The translation of the source text, read-only.</source>
        <translation>原文的译文，只读。</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>页面</translation>
    </message>
    <message>
        <source>Switches between translating and the translation history.</source>
        <translation>在翻译与翻译历史记录之间切换。</translation>
    </message>
    <message>
        <source>Source language</source>
        <translation>源语言</translation>
    </message>
    <message>
        <source>Target language</source>
        <translation>目标语言</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>自动检测</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>General</source>
        <translation>通用</translation>
    </message>
    <message>
        <source>Technical</source>
        <translation>技术</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>商务</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Close to tray</source>
        <translation>快捷键：%1 划词翻译 · %2 截图 OCR · 关闭窗口时最小化到托盘</translation>
    </message>
    <message>
        <source> (some failed to register — possibly in use)</source>
        <translation>（部分快捷键注册失败——可能已被占用）</translation>
    </message>
    <message>
        <source>AI Translate</source>
        <translation>AI 翻译</translation>
    </message>
    <message>
        <source>My Translations</source>
        <translation>我的翻译</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. All inference is local — nothing is uploaded.</source>
        <translation>输入句子后点击“翻译”。所有推理均在本地完成——不会上传任何内容。</translation>
    </message>
    <message>
        <source>Local translation records. Export or clear.</source>
        <translation>本地翻译记录，可导出或清空。</translation>
    </message>
    <message>
        <source>Enter a sentence or paragraph to translate…</source>
        <translation>输入要翻译的句子或段落…</translation>
    </message>
    <message>
        <source>History (read-only preview)</source>
        <translation>历史记录（只读预览）</translation>
    </message>
    <message>
        <source>Filter history…</source>
        <translation>筛选历史记录…</translation>
    </message>
    <message>
        <source>Model not ready</source>
        <translation>模型未就绪</translation>
    </message>
    <message>
        <source>The translation model is still loading. If this message keeps appearing, make sure the models folder is next to the program, then restart Tessaro.</source>
        <translation>翻译模型仍在加载中。如果此消息反复出现，请确认 models 文件夹位于程序所在目录，然后重新启动 Tessaro。</translation>
    </message>
    <message>
        <source>Translation complete (local)</source>
        <translation>翻译完成（本地）</translation>
    </message>
    <message>
        <source>Tessaro · Notice</source>
        <translation>Tessaro · 提示</translation>
    </message>
    <message>
        <source>Translation not completed</source>
        <translation>翻译未完成</translation>
    </message>
    <message>
        <source>Welcome to Tessaro.</source>
        <translation>欢迎使用 Tessaro。</translation>
    </message>
    <message>
        <source>• Translation runs locally — your text is not uploaded.</source>
        <translation>• 翻译在本地运行——您的文本不会被上传。</translation>
    </message>
    <message>
        <source>• Place the Hy-MT model under the app&apos;s models folder (see status panel).</source>
        <translation>• 请将 Hy-MT 模型放入程序的 models 文件夹（参见状态面板）。</translation>
    </message>
    <message>
        <source>Help → About for version and support.</source>
        <translation>版本和支持信息请查看“帮助 → 关于”。</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>欢迎</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Version %1 · %2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;版本 %1 · %2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Offline AI translation, selection translate, screenshot OCR, glossary, and batch documents.&lt;/p&gt;</source>
        <translation>&lt;p&gt;离线 AI 翻译、划词翻译、截图 OCR、术语表及批量文档翻译。&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Tessaro</source>
        <translation>关于 Tessaro</translation>
    </message>
    <message>
        <source>bind the command tessaro --translate-selection or tessaro --screenshot-ocr in your desktop&apos;s keyboard settings</source>
        <translation>请在桌面的键盘设置中绑定命令 tessaro --translate-selection 或 tessaro --screenshot-ocr</translation>
    </message>
    <message>
        <source> (waiting for the desktop to bind them)</source>
        <translation>（正在等待桌面绑定）</translation>
    </message>
    <message>
        <source> (bound by the desktop)</source>
        <translation>（已由桌面绑定）</translation>
    </message>
    <message>
        <source> (the desktop bound only some of them; %1)</source>
        <translation>（桌面只绑定了其中一部分；%1）</translation>
    </message>
    <message>
        <source> (refused in the desktop&apos;s shortcut dialog; %1)</source>
        <translation>（在桌面的快捷键对话框中被拒绝；%1）</translation>
    </message>
    <message>
        <source> (this desktop offers no global hotkeys; %1)</source>
        <translation>（此桌面不提供全局快捷键；%1）</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop refused the screen capture</source>
        <translation>已取消截图：桌面拒绝了屏幕截取</translation>
    </message>
    <message>
        <source>Screenshot cancelled: this desktop offers no screenshot service</source>
        <translation>已取消截图：此桌面不提供截图服务</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop&apos;s screenshot could not be read</source>
        <translation>已取消截图：无法读取桌面的截图</translation>
    </message>
    <message>
        <source>No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; Tessaro loads it as soon as the copy is complete.</source>
        <translation>未找到模型文件。请将 Hy-MT2-1.8B-Q4_K_M.gguf（约 1.1 GB）放入 %1；复制完成后 Tessaro 会立即加载。</translation>
    </message>
    <message>
        <source>%1

Place a working model file in %2; Tessaro loads it as soon as the copy is complete.</source>
        <translation>%1

请将可用的模型文件放入 %2；复制完成后 Tessaro 会立即加载。</translation>
    </message>
    <message>
        <source>Open models folder</source>
        <translation>打开模型文件夹</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Batch: %1 blocks translated, %2 taken from earlier runs</source>
        <translation>批量：已翻译 %1 个段落，%2 个取自之前的运行</translation>
    </message>
    <message>
        <source>File %1 of %2 · block %3 of %4</source>
        <translation>文件 %1/%2 · 段落 %3/%4</translation>
    </message>
    <message>
        <source>File %1 of %2</source>
        <translation>文件 %1/%2</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>已用时 %1</translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>约剩 %1</translation>
    </message>
    <message>
        <source>%1 tokens/s</source>
        <translation>%1 词元/秒</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: the translation reached the answer limit and was cut off</source>
        <translation>%1：段落 %2/%3：译文达到回答长度上限，已被截断</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: %4</source>
        <translation>%1：段落 %2/%3：%4</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Closing the window quits</source>
        <translation>快捷键：%1 划词翻译 · %2 截图 OCR · 关闭窗口即退出</translation>
    </message>
    <message>
        <source>&amp;Show main window</source>
        <translation>显示主窗口(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Quit Completely</source>
        <translation>完全退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Batch Translate TXT/MD/DOCX/PDF…</source>
        <translation>批量翻译 TXT/MD/DOCX/PDF(&amp;B)…</translation>
    </message>
    <message>
        <source>&amp;Export History…</source>
        <translation>导出历史记录(&amp;E)…</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>工具(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Settings…</source>
        <translation>设置(&amp;S)…</translation>
    </message>
    <message>
        <source>&amp;Glossary…</source>
        <translation>术语表(&amp;G)…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;User guide (website)…</source>
        <translation>用户指南（网站）(&amp;U)…</translation>
    </message>
    <message>
        <source>&amp;About Tessaro…</source>
        <translation>关于 Tessaro(&amp;A)…</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>语言(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Auto (system)</source>
        <translation>自动（跟随系统）(&amp;A)</translation>
    </message>
    <message>
        <source>Enter the API key of the server at %1.</source>
        <translation>请输入 %1 上服务器的 API 密钥。</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. The text is sent to the inference server for translation.</source>
        <translation>输入句子后点击“翻译”。文本将发送到推理服务器进行翻译。</translation>
    </message>
    <message>
        <source>Translation complete (server)</source>
        <translation>翻译完成（服务器）</translation>
    </message>
</context>
<context>
    <name>TessaroClass</name>
    <message>
        <source>Tessaro · AI Translator</source>
        <translation>Tessaro · AI 翻译</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Offline · No Internet</source>
        <translation>离线 · 无需联网</translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation>快捷操作</translation>
    </message>
    <message>
        <source>Translate Selection</source>
        <translation>划词翻译</translation>
    </message>
    <message>
        <source>Look Up Selection</source>
        <translation>划词查词</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>截图 OCR</translation>
    </message>
    <message>
        <source>Status: Initializing…</source>
        <translation>状态：正在初始化…</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>源语言</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>目标语言</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>风格</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>清空历史记录</translation>
    </message>
    <message>
        <source>Definitions and translations appear here</source>
        <translation>释义和译文将显示在此处</translation>
    </message>
</context>
<context>
    <name>tessaro::BackgroundModelLoader</name>
    <message>
        <source>Model load failed: %1</source>
        <translation>模型加载失败：%1</translation>
    </message>
</context>
<context>
    <name>tessaro::FloatingResult</name>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · 划词翻译</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>原文</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>朗读</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
</context>
<context>
    <name>tessaro::HistoryExportDialog</name>
    <message>
        <source>Export History</source>
        <translation>导出历史记录</translation>
    </message>
    <message>
        <source>Plain JSON (.json)</source>
        <translation>普通 JSON (.json)</translation>
    </message>
    <message>
        <source>Encrypted with a password (.tessarohist)</source>
        <translation>使用密码加密 (.tessarohist)</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>Repeat password:</source>
        <translation>再次输入密码：</translation>
    </message>
    <message>
        <source>Export format:</source>
        <translation>导出格式：</translation>
    </message>
    <message>
        <source>Enter the password that will open this file; it is not stored anywhere.</source>
        <translation>请输入用于打开此文件的密码；密码不会保存在任何地方。</translation>
    </message>
    <message>
        <source>The two passwords differ.</source>
        <translation>两次输入的密码不一致。</translation>
    </message>
</context>
<context>
    <name>tessaro::HyMtEngine</name>
    <message>
        <source>Model not loaded</source>
        <translation>模型未加载</translation>
    </message>
    <message>
        <source>Loading model: %1 (GPU layers %2)…</source>
        <translation>正在加载模型：%1（GPU 层数 %2）…</translation>
    </message>
    <message>
        <source>Ready · %1 · GPU layers %2 · local llama.cpp · offline by default</source>
        <translation>就绪 · %1 · GPU 层数 %2 · 本地 llama.cpp · 默认离线</translation>
    </message>
    <message>
        <source>Model load failed: %1 is AngelSlim STQ quantized; the Linux-x64 bundled llama.cpp cannot load it. Use models/Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB) instead, downloadable via scripts/download_hymt_q4</source>
        <translation>模型加载失败：%1 使用 AngelSlim STQ 量化，Linux-x64 自带的 llama.cpp 无法加载。请改用 models/Hy-MT2-1.8B-Q4_K_M.gguf（约 1.1GB），可通过 scripts/download_hymt_q4 下载</translation>
    </message>
    <message>
        <source> (check that the GGUF is intact)</source>
        <translation>（请检查 GGUF 文件是否完整）</translation>
    </message>
    <message>
        <source>Model load failed: %1</source>
        <translation>模型加载失败：%1</translation>
    </message>
    <message>
        <source>No text to translate</source>
        <translation>没有要翻译的文本</translation>
    </message>
    <message>
        <source>No word to generate examples for</source>
        <translation>没有可生成例句的单词</translation>
    </message>
    <message>
        <source>Previous inference not finished yet, please wait</source>
        <translation>上一次推理尚未完成，请稍候</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>翻译失败</translation>
    </message>
    <message>
        <source>Engine busy</source>
        <translation>引擎繁忙</translation>
    </message>
    <message>
        <source>The translation model is still loading. Please try again in a moment.</source>
        <translation>翻译模型仍在加载中，请稍后再试。</translation>
    </message>
    <message>
        <source>Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in %1 (offline by default; copy it manually)</source>
        <translation>未找到模型：请将 Hy-MT2-1.8B-Q4_K_M.gguf（约 1.1GB，适用于 Linux）放入 %1（默认离线；请手动复制）</translation>
    </message>
</context>
<context>
    <name>tessaro::ModelLocator</name>
    <message>
        <source>Cannot write the unscrambled copy of %1 to %2: %3</source>
        <translation>无法将 %1 的解扰副本写入 %2：%3</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>cannot seek to byte %1</source>
        <translation>无法定位到第 %1 字节</translation>
    </message>
    <message>
        <source>the file ended after %1 of %2 bytes</source>
        <translation>文件在 %2 字节中的第 %1 字节处结束</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
</context>
<context>
    <name>tessaro::ScreenshotOverlay</name>
    <message>
        <source>%1 × %2</source>
        <translation>%1 × %2</translation>
    </message>
    <message>
        <source>Drag to select · Enter to confirm · Esc / right-click to cancel</source>
        <translation>拖动以选择 · Enter 确认 · Esc / 右键取消</translation>
    </message>
</context>
<context>
    <name>tessaro::SettingsDialog</name>
    <message>
        <source>Settings · Tessaro</source>
        <translation>设置 · Tessaro</translation>
    </message>
    <message>
        <source>0 = CPU only; &gt;0 tries to offload that many layers to the GPU (requires a backend like ggml-cuda)</source>
        <translation>0 = 仅使用 CPU；&gt;0 表示尝试将相应层数卸载到 GPU（需要 ggml-cuda 等后端）</translation>
    </message>
    <message>
        <source>GPU layers (n_gpu_layers)</source>
        <translation>GPU 层数（n_gpu_layers）</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>浅色</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>深色</translation>
    </message>
    <message>
        <source>Follow system</source>
        <translation>跟随系统</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>主题</translation>
    </message>
    <message>
        <source>Auto (system)</source>
        <translation>自动（跟随系统）</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>GPU backend detection</source>
        <translation>GPU 后端检测</translation>
    </message>
    <message>
        <source>Apply suggested layers (%1)</source>
        <translation>应用建议层数（%1）</translation>
    </message>
    <message>
        <source>Open app folder</source>
        <translation>打开程序文件夹</translation>
    </message>
    <message>
        <source>Translate selection</source>
        <translation>划词翻译</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>截图 OCR</translation>
    </message>
    <message>
        <source>Settings are stored locally only. Changing GPU layers reloads the translation model.
Hotkeys should include Ctrl/Shift to avoid conflicts with the system.</source>
        <translation>设置仅保存在本地。更改 GPU 层数会重新加载翻译模型。
快捷键应包含 Ctrl/Shift，以免与系统快捷键冲突。</translation>
    </message>
    <message>
        <source>GPU suggestion</source>
        <translation>GPU 建议</translation>
    </message>
    <message>
        <source>No ggml backend shared object detected; suggested layers set to 0 (CPU).
Please build and copy the CUDA/Vulkan shared objects first.</source>
        <translation>未检测到 ggml 后端共享库，建议层数已设为 0（CPU）。
请先编译并复制 CUDA/Vulkan 共享库。</translation>
    </message>
    <message>
        <source>GPU backend not ready</source>
        <translation>GPU 后端未就绪</translation>
    </message>
    <message>
        <source>No libggml-cuda.so / libggml-vulkan.so detected; layers &gt; 0 will likely have no effect.
Save this setting anyway?

Choose &quot;No&quot; to revert to 0.</source>
        <translation>未检测到 libggml-cuda.so / libggml-vulkan.so，层数 &gt; 0 可能不会生效。
仍要保存此设置吗？

选择“否”将恢复为 0。</translation>
    </message>
    <message>
        <source>Hotkey not saved</source>
        <translation>快捷键未保存</translation>
    </message>
    <message>
        <source>The hotkey for &quot;%1&quot; needs Ctrl, Alt or Meta: Shift alone would take a key away from typing.</source>
        <translation>“%1”的快捷键需要包含 Ctrl、Alt 或 Meta：只用 Shift 会占用打字用的按键。</translation>
    </message>
    <message>
        <source>%1 is an editing key that every application needs. Choose another combination for &quot;%2&quot;.</source>
        <translation>%1 是所有应用程序都需要的编辑键。请为“%2”选择其他组合。</translation>
    </message>
    <message>
        <source>Both hotkeys are %1. Choose a different combination for each.</source>
        <translation>两个快捷键都是 %1。请为每个快捷键选择不同的组合。</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>清除%1</translation>
    </message>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Engine</source>
        <translation>引擎</translation>
    </message>
    <message>
        <source>Local model</source>
        <translation>本地模型</translation>
    </message>
    <message>
        <source>Inference server</source>
        <translation>推理服务器</translation>
    </message>
    <message>
        <source>Translate with</source>
        <translation>翻译方式</translation>
    </message>
    <message>
        <source>Server address</source>
        <translation>服务器地址</translation>
    </message>
    <message>
        <source>List models</source>
        <translation>列出模型</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>模型</translation>
    </message>
    <message>
        <source>API key</source>
        <translation>API 密钥</translation>
    </message>
    <message>
        <source>allow unencrypted connections on this network</source>
        <translation>允许在此网络上使用未加密的连接</translation>
    </message>
    <message>
        <source>Plain http:// sends your texts and the API key unencrypted: anyone on this network can read them. Allow it only on a network you trust.</source>
        <translation>普通 http:// 会以未加密方式发送您的文本和 API 密钥：此网络上的任何人都能读取。仅在可信网络上允许。</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>浏览…</translation>
    </message>
    <message>
        <source>CA file</source>
        <translation>CA 文件</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>测试连接</translation>
    </message>
    <message>
        <source>No secret store is available: the key is kept only until Tessaro quits.</source>
        <translation>没有可用的密钥存储：密钥只保留到 Tessaro 退出。</translation>
    </message>
    <message>
        <source>The secret store could not be read: %1</source>
        <translation>无法读取密钥存储：%1</translation>
    </message>
    <message>
        <source>The CA file %1 cannot be read.</source>
        <translation>无法读取 CA 文件 %1。</translation>
    </message>
    <message>
        <source>The server address must start with http:// or https://, for example http://127.0.0.1:8080/v1.</source>
        <translation>服务器地址必须以 http:// 或 https:// 开头，例如 http://127.0.0.1:8080/v1。</translation>
    </message>
    <message>
        <source>%1 is not this computer, and plain http:// would send your texts and the API key unencrypted. Use https://, or tick &quot;allow unencrypted connections on this network&quot;.</source>
        <translation>%1 不是这台计算机，普通 http:// 会以未加密方式发送您的文本和 API 密钥。请使用 https://，或勾选“允许在此网络上使用未加密的连接”。</translation>
    </message>
    <message>
        <source>Certificates (*.pem *.crt);;All files (*)</source>
        <translation>证书 (*.pem *.crt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Server not saved</source>
        <translation>服务器未保存</translation>
    </message>
</context>
<context>
    <name>tessaro::TermBaseDialog</name>
    <message>
        <source>Glossary · Tessaro</source>
        <translation>术语表 · Tessaro</translation>
    </message>
    <message>
        <source>When the source text matches a term during translation, the translation below is used first (local, offline).
CSV format: source,target[,note]</source>
        <translation>翻译时若原文匹配到术语，将优先使用下方的译文（本地、离线）。
CSV 格式：source,target[,note]</translation>
    </message>
    <message>
        <source>Source term</source>
        <translation>源术语</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>译文</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>备注</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>备注（可选）</translation>
    </message>
    <message>
        <source>Add/Update</source>
        <translation>添加/更新</translation>
    </message>
    <message>
        <source>Remove selected</source>
        <translation>删除所选</translation>
    </message>
    <message>
        <source>Import CSV…</source>
        <translation>导入 CSV…</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>导出 CSV…</translation>
    </message>
    <message>
        <source>Glossary</source>
        <translation>术语表</translation>
    </message>
    <message>
        <source>Please fill in both the source term and its translation.</source>
        <translation>请同时填写源术语及其译文。</translation>
    </message>
    <message>
        <source>Import term CSV</source>
        <translation>导入术语 CSV</translation>
    </message>
    <message>
        <source>CSV (*.csv);;All files (*.*)</source>
        <translation>CSV (*.csv);;所有文件 (*.*)</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>导入失败</translation>
    </message>
    <message>
        <source>Import complete</source>
        <translation>导入完成</translation>
    </message>
    <message>
        <source>Terms imported. Total now %1.</source>
        <translation>术语已导入，当前共 %1 条。</translation>
    </message>
    <message>
        <source>Export term CSV</source>
        <translation>导出术语 CSV</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>Export complete</source>
        <translation>导出完成</translation>
    </message>
    <message>
        <source>A glossary term cannot contain a NUL character.</source>
        <translation>术语表词条不能包含 NUL 字符。</translation>
    </message>
</context>
</TS>
