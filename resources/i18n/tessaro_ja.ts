<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>LlamaRuntime</name>
    <message>
        <source>Model not loaded</source>
        <translation>モデルが読み込まれていません</translation>
    </message>
    <message>
        <source>Tokenization failed</source>
        <translation>トークン化に失敗しました</translation>
    </message>
    <message>
        <source>Inference decoding failed</source>
        <translation>推論のデコードに失敗しました</translation>
    </message>
    <message>
        <source>Token decode failed</source>
        <translation>トークンのデコードに失敗しました</translation>
    </message>
    <message>
        <source>Context length insufficient; please shorten the source text</source>
        <translation>コンテキスト長が不足しています。原文を短くしてください</translation>
    </message>
    <message>
        <source>Model produced no output</source>
        <translation>モデルから出力がありませんでした</translation>
    </message>
    <message>
        <source>Translation stopped</source>
        <translation>翻訳を停止しました</translation>
    </message>
</context>
<context>
    <name>LocalHistory</name>
    <message>
        <source>History not open</source>
        <translation>履歴が開かれていません</translation>
    </message>
    <message>
        <source>History open failed: %1</source>
        <translation>履歴を開けませんでした: %1</translation>
    </message>
    <message>
        <source>History table creation failed</source>
        <translation>履歴テーブルの作成に失敗しました</translation>
    </message>
    <message>
        <source>History not saved: %1</source>
        <translation>履歴を保存できませんでした: %1</translation>
    </message>
    <message numerus="yes">
        <source>History · %n entries · local only</source>
        <translation>
            <numerusform>履歴 · %n 件 · ローカルのみ</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TermBase</name>
    <message>
        <source>Glossary not open</source>
        <translation>用語集が開かれていません</translation>
    </message>
    <message>
        <source>Glossary open failed</source>
        <translation>用語集を開けませんでした</translation>
    </message>
    <message>
        <source>Glossary not ready</source>
        <translation>用語集の準備ができていません</translation>
    </message>
    <message>
        <source>Cannot open CSV</source>
        <translation>CSV を開けません</translation>
    </message>
    <message>
        <source>No terms imported (need source,target columns)</source>
        <translation>用語がインポートされませんでした（source,target の列が必要です）</translation>
    </message>
    <message>
        <source>Cannot write CSV</source>
        <translation>CSV に書き込めません</translation>
    </message>
    <message>
        <source>Rows with only one column: %1</source>
        <translation>列が 1 つしかない行: %1</translation>
    </message>
    <message>
        <source>Rows without a source term or a translation: %1</source>
        <translation>原語またはその訳がない行: %1</translation>
    </message>
    <message>
        <source>Rows holding a NUL character: %1</source>
        <translation>NUL 文字を含む行: %1</translation>
    </message>
    <message>
        <source>%1 of %2 rows imported.</source>
        <translation>%2 行中 %1 行をインポートしました。</translation>
    </message>
    <message>
        <source>The glossary could not be written, so nothing was imported: %1</source>
        <translation>用語集に書き込めなかったため、何もインポートされませんでした: %1</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied</source>
        <translation>用語集: %2 語中 %1 語を適用</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied; missing: %3</source>
        <translation>用語集: %2 語中 %1 語を適用、未適用: %3</translation>
    </message>
    <message numerus="yes">
        <source>Glossary: %n terms</source>
        <translation>
            <numerusform>用語集: %n 件</numerusform>
        </translation>
    </message>
    <message>
        <source>Rows repeating the source term of an earlier row, which they replaced: %1</source>
        <translation>前の行と同じ原語を繰り返し、その行を置き換えた行: %1</translation>
    </message>
</context>
<context>
    <name>Tessaro</name>
    <message>
        <source>Batch Translate</source>
        <translation>一括翻訳</translation>
    </message>
    <message>
        <source>Please wait for the translation model to finish loading.</source>
        <translation>翻訳モデルの読み込みが完了するまでお待ちください。</translation>
    </message>
    <message>
        <source>Select TXT / Markdown / Word / PDF (local translation)</source>
        <translation>TXT / Markdown / Word / PDF を選択（ローカル翻訳）</translation>
    </message>
    <message>
        <source>Documents (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;All files (*.*)</source>
        <translation>ドキュメント (*.txt *.md *.markdown *.docx *.pdf);;テキスト (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;すべてのファイル (*.*)</translation>
    </message>
    <message>
        <source>Batch translating…</source>
        <translation>一括翻訳中…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Translating: %1</source>
        <translation>翻訳中: %1</translation>
    </message>
    <message>
        <source>Succeeded %1 / %2 files.
Translations written to *.translated.txt next to each source</source>
        <translation>%1 / %2 件のファイルを翻訳しました。
訳文は各元ファイルと同じフォルダーの *.translated.txt に保存されました</translation>
    </message>
    <message>
        <source>Failed:</source>
        <translation>失敗:</translation>
    </message>
    <message>
        <source>Batch translation complete</source>
        <translation>一括翻訳が完了しました</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>extracting text</source>
        <translation>テキストを抽出中</translation>
    </message>
    <message>
        <source>%1 · %2 %3/%4</source>
        <translation>%1 · %2 %3/%4</translation>
    </message>
    <message>
        <source>%1: cannot read</source>
        <translation>%1: 読み込めません</translation>
    </message>
    <message>
        <source>%1: file too large to translate as text (over 64 MiB)</source>
        <translation>%1: ファイルが大きすぎるため、テキストとして翻訳できません（64 MiB 超）</translation>
    </message>
    <message>
        <source>%1: empty text</source>
        <translation>%1: テキストが空です</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>翻訳に失敗しました</translation>
    </message>
    <message>
        <source>%1: cannot write translation</source>
        <translation>%1: 訳文を書き込めません</translation>
    </message>
    <message>
        <source>Filter history</source>
        <translation>履歴を絞り込み</translation>
    </message>
    <message>
        <source>Lookup</source>
        <translation>辞書</translation>
    </message>
    <message>
        <source>Examples</source>
        <translation>例文</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>訳文</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>履歴を消去</translation>
    </message>
    <message>
        <source>Clear all local translation history? This cannot be undone.</source>
        <translation>ローカルの翻訳履歴をすべて消去しますか？この操作は元に戻せません。</translation>
    </message>
    <message>
        <source>History cleared</source>
        <translation>履歴を消去しました</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>履歴のエクスポート</translation>
    </message>
    <message>
        <source>Encrypted history (*.tessarohist)</source>
        <translation>暗号化された履歴 (*.tessarohist)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>History exported: %1</source>
        <translation>履歴をエクスポートしました: %1</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>エクスポートに失敗しました</translation>
    </message>
    <message>
        <source>Tessaro (tray resident)</source>
        <translation>Tessaro（トレイに常駐）</translation>
    </message>
    <message>
        <source>Translate (sentence)</source>
        <translation>翻訳（文章）</translation>
    </message>
    <message>
        <source>History</source>
        <translation>履歴</translation>
    </message>
    <message>
        <source>Minimized to the tray. Click &quot;Quit Completely&quot; to actually exit.</source>
        <translation>トレイに最小化しました。アプリを終了するには「完全に終了」をクリックしてください。</translation>
    </message>
    <message>
        <source>GPU layers updated, reloading model…</source>
        <translation>GPU レイヤー数を更新しました。モデルを再読み込みしています…</translation>
    </message>
    <message>
        <source>Loading model in background…</source>
        <translation>バックグラウンドでモデルを読み込んでいます…</translation>
    </message>
    <message>
        <source>Model ready · multi-language translation</source>
        <translation>モデル準備完了 · 多言語翻訳</translation>
    </message>
    <message>
        <source>Model failed to load. Please check the model file.</source>
        <translation>モデルの読み込みに失敗しました。モデルファイルを確認してください。</translation>
    </message>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · 選択テキストの翻訳</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>翻訳中…</translation>
    </message>
    <message>
        <source>Running local OCR…</source>
        <translation>ローカル OCR を実行中…</translation>
    </message>
    <message>
        <source>Screenshot cancelled</source>
        <translation>スクリーンショットをキャンセルしました</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot OCR</source>
        <translation>Tessaro · スクリーンショット OCR</translation>
    </message>
    <message>
        <source>OCR not completed</source>
        <translation>OCR を完了できませんでした</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot Translate</source>
        <translation>Tessaro · スクリーンショット翻訳</translation>
    </message>
    <message>
        <source>Offline mode · %1</source>
        <translation>オフラインモード · %1</translation>
    </message>
    <message>
        <source>Model awaiting load</source>
        <translation>モデルの読み込み待ち</translation>
    </message>
    <message>
        <source>History awaiting load</source>
        <translation>履歴の読み込み待ち</translation>
    </message>
    <message>
        <source>Glossary awaiting load</source>
        <translation>用語集の読み込み待ち</translation>
    </message>
    <message>
        <source>Offline mode · Initializing…</source>
        <translation>オフラインモード · 初期化中…</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻訳</translation>
    </message>
    <message>
        <source>Source text</source>
        <translation>原文</translation>
    </message>
    <message>
        <source>The text to translate. Ctrl+Enter translates it.</source>
        <translation>翻訳するテキストです。Ctrl+Enter で翻訳します。</translation>
    </message>
    <message>
        <source>The translation of the source text, read-only.</source>
        <translation>原文の翻訳結果です（読み取り専用）。</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>ページ</translation>
    </message>
    <message>
        <source>Switches between translating and the translation history.</source>
        <translation>翻訳画面と翻訳履歴を切り替えます。</translation>
    </message>
    <message>
        <source>Source language</source>
        <translation>翻訳元の言語</translation>
    </message>
    <message>
        <source>Target language</source>
        <translation>翻訳先の言語</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>自動検出</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>General</source>
        <translation>一般</translation>
    </message>
    <message>
        <source>Technical</source>
        <translation>技術</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>ビジネス</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Close to tray</source>
        <translation>ホットキー: %1 選択テキストを翻訳 · %2 スクリーンショット OCR · 閉じるとトレイに常駐</translation>
    </message>
    <message>
        <source> (some failed to register — possibly in use)</source>
        <translation>（一部の登録に失敗しました — 使用中の可能性があります）</translation>
    </message>
    <message>
        <source>AI Translate</source>
        <translation>AI 翻訳</translation>
    </message>
    <message>
        <source>My Translations</source>
        <translation>マイ翻訳</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. All inference is local — nothing is uploaded.</source>
        <translation>文章を入力して［翻訳］をクリックしてください。推論はすべてローカルで実行 — 何もアップロードされません。</translation>
    </message>
    <message>
        <source>Local translation records. Export or clear.</source>
        <translation>ローカルの翻訳記録です。エクスポートや消去ができます。</translation>
    </message>
    <message>
        <source>Enter a sentence or paragraph to translate…</source>
        <translation>翻訳する文または段落を入力…</translation>
    </message>
    <message>
        <source>History (read-only preview)</source>
        <translation>履歴（読み取り専用プレビュー）</translation>
    </message>
    <message>
        <source>Filter history…</source>
        <translation>履歴を絞り込み…</translation>
    </message>
    <message>
        <source>Model not ready</source>
        <translation>モデルの準備ができていません</translation>
    </message>
    <message>
        <source>The translation model is still loading. If this message keeps appearing, make sure the models folder is next to the program, then restart Tessaro.</source>
        <translation>翻訳モデルはまだ読み込み中です。このメッセージが繰り返し表示される場合は、models フォルダーがプログラムと同じ場所にあることを確認してから、Tessaro を再起動してください。</translation>
    </message>
    <message>
        <source>Translation complete (local)</source>
        <translation>翻訳完了（ローカル）</translation>
    </message>
    <message>
        <source>Tessaro · Notice</source>
        <translation>Tessaro · お知らせ</translation>
    </message>
    <message>
        <source>Translation not completed</source>
        <translation>翻訳を完了できませんでした</translation>
    </message>
    <message>
        <source>Welcome to Tessaro.</source>
        <translation>Tessaro へようこそ。</translation>
    </message>
    <message>
        <source>• Translation runs locally — your text is not uploaded.</source>
        <translation>• 翻訳はローカルで実行されます — テキストがアップロードされることはありません。</translation>
    </message>
    <message>
        <source>• Place the Hy-MT model under the app&apos;s models folder (see status panel).</source>
        <translation>• Hy-MT モデルをアプリの models フォルダーに配置してください（ステータスパネルを参照）。</translation>
    </message>
    <message>
        <source>Help → About for version and support.</source>
        <translation>バージョン情報とサポートについては［ヘルプ］→［Tessaro について］をご覧ください。</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>ようこそ</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Version %1 · %2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;バージョン %1 · %2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Offline AI translation, selection translate, screenshot OCR, glossary, and batch documents.&lt;/p&gt;</source>
        <translation>&lt;p&gt;オフライン AI 翻訳、選択テキストの翻訳、スクリーンショット OCR、用語集、ドキュメントの一括翻訳に対応しています。&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Tessaro</source>
        <translation>Tessaro について</translation>
    </message>
    <message>
        <source>bind the command tessaro --translate-selection or tessaro --screenshot-ocr in your desktop&apos;s keyboard settings</source>
        <translation>デスクトップのキーボード設定でコマンド tessaro --translate-selection または tessaro --screenshot-ocr を割り当ててください</translation>
    </message>
    <message>
        <source> (waiting for the desktop to bind them)</source>
        <translation>（デスクトップによる割り当てを待っています）</translation>
    </message>
    <message>
        <source> (bound by the desktop)</source>
        <translation>（デスクトップが割り当てました）</translation>
    </message>
    <message>
        <source> (the desktop bound only some of them; %1)</source>
        <translation>（デスクトップは一部のみ割り当てました。%1）</translation>
    </message>
    <message>
        <source> (refused in the desktop&apos;s shortcut dialog; %1)</source>
        <translation>（デスクトップのショートカットダイアログで拒否されました。%1）</translation>
    </message>
    <message>
        <source> (this desktop offers no global hotkeys; %1)</source>
        <translation>（このデスクトップにはグローバルホットキーがありません。%1）</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop refused the screen capture</source>
        <translation>スクリーンショットをキャンセルしました: デスクトップが画面の取得を拒否しました</translation>
    </message>
    <message>
        <source>Screenshot cancelled: this desktop offers no screenshot service</source>
        <translation>スクリーンショットをキャンセルしました: このデスクトップにはスクリーンショットサービスがありません</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop&apos;s screenshot could not be read</source>
        <translation>スクリーンショットをキャンセルしました: デスクトップのスクリーンショットを読み込めませんでした</translation>
    </message>
    <message>
        <source>No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; Tessaro loads it as soon as the copy is complete.</source>
        <translation>モデルファイルが見つかりません。Hy-MT2-1.8B-Q4_K_M.gguf（約 1.1 GB）を %1 に置いてください。コピーが完了すると Tessaro が読み込みます。</translation>
    </message>
    <message>
        <source>%1

Place a working model file in %2; Tessaro loads it as soon as the copy is complete.</source>
        <translation>%1

正常なモデルファイルを %2 に置いてください。コピーが完了すると Tessaro が読み込みます。</translation>
    </message>
    <message>
        <source>Open models folder</source>
        <translation>モデルフォルダーを開く</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Batch: %1 blocks translated, %2 taken from earlier runs</source>
        <translation>一括翻訳：%1 ブロックを翻訳、%2 ブロックは以前の実行から再利用</translation>
    </message>
    <message>
        <source>File %1 of %2 · block %3 of %4</source>
        <translation>ファイル %1/%2 · ブロック %3/%4</translation>
    </message>
    <message>
        <source>File %1 of %2</source>
        <translation>ファイル %1/%2</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>経過 %1</translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>残り約 %1</translation>
    </message>
    <message>
        <source>%1 tokens/s</source>
        <translation>%1 トークン/秒</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: the translation reached the answer limit and was cut off</source>
        <translation>%1：ブロック %2/%3：訳文が回答の上限に達し、途中で切れました</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: %4</source>
        <translation>%1：ブロック %2/%3：%4</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Closing the window quits</source>
        <translation>ホットキー: %1 選択テキストを翻訳 · %2 スクリーンショット OCR · ウィンドウを閉じると終了</translation>
    </message>
    <message>
        <source>&amp;Show main window</source>
        <translation>メインウィンドウを表示(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Quit Completely</source>
        <translation>完全に終了(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Batch Translate TXT/MD/DOCX/PDF…</source>
        <translation>TXT/MD/DOCX/PDF を一括翻訳(&amp;B)…</translation>
    </message>
    <message>
        <source>&amp;Export History…</source>
        <translation>履歴をエクスポート(&amp;E)…</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>ツール(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Settings…</source>
        <translation>設定(&amp;S)…</translation>
    </message>
    <message>
        <source>&amp;Glossary…</source>
        <translation>用語集(&amp;G)…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;User guide (website)…</source>
        <translation>ユーザーガイド（Web サイト）(&amp;U)…</translation>
    </message>
    <message>
        <source>&amp;About Tessaro…</source>
        <translation>Tessaro について(&amp;A)…</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>言語(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Auto (system)</source>
        <translation>自動（システム）(&amp;A)</translation>
    </message>
    <message>
        <source>Enter the API key of the server at %1.</source>
        <translation>%1 のサーバーの API キーを入力してください。</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. The text is sent to the inference server for translation.</source>
        <translation>文章を入力して［翻訳］をクリックしてください。テキストは翻訳のために推論サーバーへ送信されます。</translation>
    </message>
    <message>
        <source>Translation complete (server)</source>
        <translation>翻訳完了（サーバー）</translation>
    </message>
</context>
<context>
    <name>TessaroClass</name>
    <message>
        <source>Tessaro · AI Translator</source>
        <translation>Tessaro · AI 翻訳</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Offline · No Internet</source>
        <translation>オフライン · ネット不要</translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation>クイック操作</translation>
    </message>
    <message>
        <source>Translate Selection</source>
        <translation>選択テキストを翻訳</translation>
    </message>
    <message>
        <source>Look Up Selection</source>
        <translation>選択テキストを調べる</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>画面 OCR</translation>
    </message>
    <message>
        <source>Status: Initializing…</source>
        <translation>状態: 初期化中…</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>翻訳元</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>翻訳先</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>スタイル</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>履歴を消去</translation>
    </message>
    <message>
        <source>Definitions and translations appear here</source>
        <translation>ここに語義と訳語が表示されます</translation>
    </message>
</context>
<context>
    <name>tessaro::BackgroundModelLoader</name>
    <message>
        <source>Model load failed: %1</source>
        <translation>モデルの読み込みに失敗しました: %1</translation>
    </message>
</context>
<context>
    <name>tessaro::FloatingResult</name>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · 選択テキストの翻訳</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>原文</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>翻訳結果</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>読み上げ</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
</context>
<context>
    <name>tessaro::HistoryExportDialog</name>
    <message>
        <source>Export History</source>
        <translation>履歴をエクスポート</translation>
    </message>
    <message>
        <source>Plain JSON (.json)</source>
        <translation>プレーン JSON (.json)</translation>
    </message>
    <message>
        <source>Encrypted with a password (.tessarohist)</source>
        <translation>パスワードで暗号化 (.tessarohist)</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>パスワード:</translation>
    </message>
    <message>
        <source>Repeat password:</source>
        <translation>パスワードを再入力:</translation>
    </message>
    <message>
        <source>Export format:</source>
        <translation>エクスポート形式:</translation>
    </message>
    <message>
        <source>Enter the password that will open this file; it is not stored anywhere.</source>
        <translation>このファイルを開くためのパスワードを入力してください。パスワードはどこにも保存されません。</translation>
    </message>
    <message>
        <source>The two passwords differ.</source>
        <translation>2 つのパスワードが一致しません。</translation>
    </message>
</context>
<context>
    <name>tessaro::HyMtEngine</name>
    <message>
        <source>Model not loaded</source>
        <translation>モデルが読み込まれていません</translation>
    </message>
    <message>
        <source>Loading model: %1 (GPU layers %2)…</source>
        <translation>モデルを読み込み中: %1（GPU レイヤー %2）…</translation>
    </message>
    <message>
        <source>Ready · %1 · GPU layers %2 · local llama.cpp · offline by default</source>
        <translation>準備完了 · %1 · GPU レイヤー %2 · ローカル llama.cpp · 既定でオフライン</translation>
    </message>
    <message>
        <source>Model load failed: %1 is AngelSlim STQ quantized; the Linux-x64 bundled llama.cpp cannot load it. Use models/Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB) instead, downloadable via scripts/download_hymt_q4</source>
        <translation>モデルの読み込みに失敗しました: %1 は AngelSlim STQ で量子化されているため、Linux-x64 版に同梱の llama.cpp では読み込めません。代わりに models/Hy-MT2-1.8B-Q4_K_M.gguf（約 1.1GB）を使用してください。scripts/download_hymt_q4 でダウンロードできます</translation>
    </message>
    <message>
        <source> (check that the GGUF is intact)</source>
        <translation>（GGUF ファイルが破損していないか確認してください）</translation>
    </message>
    <message>
        <source>Model load failed: %1</source>
        <translation>モデルの読み込みに失敗しました: %1</translation>
    </message>
    <message>
        <source>No text to translate</source>
        <translation>翻訳するテキストがありません</translation>
    </message>
    <message>
        <source>No word to generate examples for</source>
        <translation>例文を生成する単語がありません</translation>
    </message>
    <message>
        <source>Previous inference not finished yet, please wait</source>
        <translation>前回の推論がまだ完了していません。しばらくお待ちください</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>翻訳に失敗しました</translation>
    </message>
    <message>
        <source>Engine busy</source>
        <translation>エンジンは処理中です</translation>
    </message>
    <message>
        <source>The translation model is still loading. Please try again in a moment.</source>
        <translation>翻訳モデルはまだ読み込み中です。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in %1 (offline by default; copy it manually)</source>
        <translation>モデルが見つかりません: Hy-MT2-1.8B-Q4_K_M.gguf（約1.1GB、Linux 対応）を %1 に置いてください（既定でオフライン。手動でコピーしてください）</translation>
    </message>
</context>
<context>
    <name>tessaro::ModelLocator</name>
    <message>
        <source>Cannot write the unscrambled copy of %1 to %2: %3</source>
        <translation>%1 の復元コピーを %2 に書き込めません: %3</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 を読み込めません: %2</translation>
    </message>
    <message>
        <source>cannot seek to byte %1</source>
        <translation>%1 バイト目に移動できません</translation>
    </message>
    <message>
        <source>the file ended after %1 of %2 bytes</source>
        <translation>ファイルは %2 バイト中 %1 バイトで終わりました</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>通常のファイルではありません</translation>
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
        <translation>ドラッグで選択 · Enter で確定 · Esc / 右クリックでキャンセル</translation>
    </message>
</context>
<context>
    <name>tessaro::SettingsDialog</name>
    <message>
        <source>Settings · Tessaro</source>
        <translation>設定 · Tessaro</translation>
    </message>
    <message>
        <source>0 = CPU only; &gt;0 tries to offload that many layers to the GPU (requires a backend like ggml-cuda)</source>
        <translation>0 = CPU のみ。1 以上の場合は、その数のレイヤーを GPU へオフロードします（ggml-cuda などのバックエンドが必要）</translation>
    </message>
    <message>
        <source>GPU layers (n_gpu_layers)</source>
        <translation>GPU レイヤー数 (n_gpu_layers)</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>ライト</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>ダーク</translation>
    </message>
    <message>
        <source>Follow system</source>
        <translation>システムに従う</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>テーマ</translation>
    </message>
    <message>
        <source>Auto (system)</source>
        <translation>自動（システム）</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>表示言語</translation>
    </message>
    <message>
        <source>GPU backend detection</source>
        <translation>GPU バックエンドの検出</translation>
    </message>
    <message>
        <source>Apply suggested layers (%1)</source>
        <translation>推奨レイヤー数を適用 (%1)</translation>
    </message>
    <message>
        <source>Open app folder</source>
        <translation>アプリのフォルダーを開く</translation>
    </message>
    <message>
        <source>Translate selection</source>
        <translation>選択テキストを翻訳</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>スクリーンショット OCR</translation>
    </message>
    <message>
        <source>Settings are stored locally only. Changing GPU layers reloads the translation model.
Hotkeys should include Ctrl/Shift to avoid conflicts with the system.</source>
        <translation>設定はローカルにのみ保存されます。GPU レイヤー数を変更すると翻訳モデルが再読み込みされます。
システムとの競合を避けるため、ホットキーには Ctrl/Shift を含めてください。</translation>
    </message>
    <message>
        <source>GPU suggestion</source>
        <translation>GPU の推奨設定</translation>
    </message>
    <message>
        <source>No ggml backend shared object detected; suggested layers set to 0 (CPU).
Please build and copy the CUDA/Vulkan shared objects first.</source>
        <translation>ggml バックエンドの共有オブジェクトが見つからないため、推奨レイヤー数を 0（CPU）に設定しました。
先に CUDA/Vulkan の共有オブジェクトをビルドしてコピーしてください。</translation>
    </message>
    <message>
        <source>GPU backend not ready</source>
        <translation>GPU バックエンドを利用できません</translation>
    </message>
    <message>
        <source>No libggml-cuda.so / libggml-vulkan.so detected; layers &gt; 0 will likely have no effect.
Save this setting anyway?

Choose &quot;No&quot; to revert to 0.</source>
        <translation>libggml-cuda.so / libggml-vulkan.so が見つかりません。レイヤー数を 0 より大きくしても、おそらく効果はありません。
このまま設定を保存しますか？

「いいえ」を選ぶと 0 に戻します。</translation>
    </message>
    <message>
        <source>Hotkey not saved</source>
        <translation>ホットキーを保存していません</translation>
    </message>
    <message>
        <source>The hotkey for &quot;%1&quot; needs Ctrl, Alt or Meta: Shift alone would take a key away from typing.</source>
        <translation>「%1」のホットキーには Ctrl、Alt、Meta のいずれかが必要です。Shift だけでは入力用のキーが使えなくなります。</translation>
    </message>
    <message>
        <source>%1 is an editing key that every application needs. Choose another combination for &quot;%2&quot;.</source>
        <translation>%1 はどのアプリケーションでも使う編集キーです。「%2」には別の組み合わせを選んでください。</translation>
    </message>
    <message>
        <source>Both hotkeys are %1. Choose a different combination for each.</source>
        <translation>両方のホットキーが %1 です。それぞれ別の組み合わせを選んでください。</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>%1 をクリア</translation>
    </message>
    <message>
        <source>General</source>
        <translation>全般</translation>
    </message>
    <message>
        <source>Engine</source>
        <translation>エンジン</translation>
    </message>
    <message>
        <source>Local model</source>
        <translation>ローカルモデル</translation>
    </message>
    <message>
        <source>Inference server</source>
        <translation>推論サーバー</translation>
    </message>
    <message>
        <source>Translate with</source>
        <translation>翻訳に使用</translation>
    </message>
    <message>
        <source>Server address</source>
        <translation>サーバーのアドレス</translation>
    </message>
    <message>
        <source>List models</source>
        <translation>モデル一覧</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>モデル</translation>
    </message>
    <message>
        <source>API key</source>
        <translation>API キー</translation>
    </message>
    <message>
        <source>allow unencrypted connections on this network</source>
        <translation>このネットワークでの暗号化されていない接続を許可する</translation>
    </message>
    <message>
        <source>Plain http:// sends your texts and the API key unencrypted: anyone on this network can read them. Allow it only on a network you trust.</source>
        <translation>http:// ではテキストと API キーが暗号化されずに送信され、このネットワーク上の誰でも読み取れます。信頼できるネットワークでのみ許可してください。</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>参照…</translation>
    </message>
    <message>
        <source>CA file</source>
        <translation>CA ファイル</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>接続をテスト</translation>
    </message>
    <message>
        <source>No secret store is available: the key is kept only until Tessaro quits.</source>
        <translation>シークレットストアを利用できません。キーは Tessaro を終了するまでのみ保持されます。</translation>
    </message>
    <message>
        <source>The secret store could not be read: %1</source>
        <translation>シークレットストアを読み取れませんでした: %1</translation>
    </message>
    <message>
        <source>The CA file %1 cannot be read.</source>
        <translation>CA ファイル %1 を読み取れません。</translation>
    </message>
    <message>
        <source>The server address must start with http:// or https://, for example http://127.0.0.1:8080/v1.</source>
        <translation>サーバーのアドレスは http:// または https:// で始める必要があります (例: http://127.0.0.1:8080/v1)。</translation>
    </message>
    <message>
        <source>%1 is not this computer, and plain http:// would send your texts and the API key unencrypted. Use https://, or tick &quot;allow unencrypted connections on this network&quot;.</source>
        <translation>%1 はこのコンピューターではありません。http:// ではテキストと API キーが暗号化されずに送信されます。https:// を使うか、「このネットワークでの暗号化されていない接続を許可する」にチェックを入れてください。</translation>
    </message>
    <message>
        <source>Certificates (*.pem *.crt);;All files (*)</source>
        <translation>証明書 (*.pem *.crt);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Server not saved</source>
        <translation>サーバーは保存されていません</translation>
    </message>
</context>
<context>
    <name>tessaro::TermBaseDialog</name>
    <message>
        <source>Glossary · Tessaro</source>
        <translation>用語集 · Tessaro</translation>
    </message>
    <message>
        <source>When the source text matches a term during translation, the translation below is used first (local, offline).
CSV format: source,target[,note]</source>
        <translation>翻訳時に原文が用語と一致した場合、以下の訳語が優先して使用されます（ローカル、オフライン）。
CSV 形式: source,target[,note]</translation>
    </message>
    <message>
        <source>Source term</source>
        <translation>原語</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>訳語</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>備考</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>備考（任意）</translation>
    </message>
    <message>
        <source>Add/Update</source>
        <translation>追加/更新</translation>
    </message>
    <message>
        <source>Remove selected</source>
        <translation>選択項目を削除</translation>
    </message>
    <message>
        <source>Import CSV…</source>
        <translation>CSV をインポート…</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>CSV をエクスポート…</translation>
    </message>
    <message>
        <source>Glossary</source>
        <translation>用語集</translation>
    </message>
    <message>
        <source>Please fill in both the source term and its translation.</source>
        <translation>原語と訳語の両方を入力してください。</translation>
    </message>
    <message>
        <source>Import term CSV</source>
        <translation>用語 CSV のインポート</translation>
    </message>
    <message>
        <source>CSV (*.csv);;All files (*.*)</source>
        <translation>CSV (*.csv);;すべてのファイル (*.*)</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>インポートに失敗しました</translation>
    </message>
    <message>
        <source>Import complete</source>
        <translation>インポート完了</translation>
    </message>
    <message>
        <source>Terms imported. Total now %1.</source>
        <translation>用語をインポートしました。現在の合計は %1 件です。</translation>
    </message>
    <message>
        <source>Export term CSV</source>
        <translation>用語 CSV のエクスポート</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>エクスポートに失敗しました</translation>
    </message>
    <message>
        <source>Export complete</source>
        <translation>エクスポート完了</translation>
    </message>
    <message>
        <source>A glossary term cannot contain a NUL character.</source>
        <translation>用語集の用語に NUL 文字を含めることはできません。</translation>
    </message>
</context>
</TS>
