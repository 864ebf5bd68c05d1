<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko" sourcelanguage="en">
<context>
    <name>LlamaRuntime</name>
    <message>
        <source>Model not loaded</source>
        <translation>모델이 로드되지 않았습니다</translation>
    </message>
    <message>
        <source>Tokenization failed</source>
        <translation>토큰화에 실패했습니다</translation>
    </message>
    <message>
        <source>Inference decoding failed</source>
        <translation>추론 디코딩에 실패했습니다</translation>
    </message>
    <message>
        <source>Token decode failed</source>
        <translation>토큰 디코딩에 실패했습니다</translation>
    </message>
    <message>
        <source>Context length insufficient; please shorten the source text</source>
        <translation>컨텍스트 길이가 부족합니다. 원문을 줄여 주세요</translation>
    </message>
    <message>
        <source>Model produced no output</source>
        <translation>모델이 아무것도 출력하지 않았습니다</translation>
    </message>
    <message>
        <source>Translation stopped</source>
        <translation>번역이 중지되었습니다</translation>
    </message>
</context>
<context>
    <name>LocalHistory</name>
    <message>
        <source>History not open</source>
        <translation>기록이 열려 있지 않습니다</translation>
    </message>
    <message>
        <source>History open failed: %1</source>
        <translation>기록을 열지 못했습니다: %1</translation>
    </message>
    <message>
        <source>History table creation failed</source>
        <translation>기록 테이블을 만들지 못했습니다</translation>
    </message>
    <message>
        <source>History not saved: %1</source>
        <translation>기록을 저장하지 못했습니다: %1</translation>
    </message>
    <message numerus="yes">
        <source>History · %n entries · local only</source>
        <translation>
            <numerusform>기록 · %n개 항목 · 로컬 전용</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TermBase</name>
    <message>
        <source>Glossary not open</source>
        <translation>용어집이 열려 있지 않습니다</translation>
    </message>
    <message>
        <source>Glossary open failed</source>
        <translation>용어집을 열지 못했습니다</translation>
    </message>
    <message>
        <source>Glossary not ready</source>
        <translation>용어집이 준비되지 않았습니다</translation>
    </message>
    <message>
        <source>Cannot open CSV</source>
        <translation>CSV 파일을 열 수 없습니다</translation>
    </message>
    <message>
        <source>No terms imported (need source,target columns)</source>
        <translation>가져온 용어가 없습니다(source,target 열이 필요합니다)</translation>
    </message>
    <message>
        <source>Cannot write CSV</source>
        <translation>CSV 파일을 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>Rows with only one column: %1</source>
        <translation>열이 하나뿐인 행: %1</translation>
    </message>
    <message>
        <source>Rows without a source term or a translation: %1</source>
        <translation>원문 용어나 번역이 없는 행: %1</translation>
    </message>
    <message>
        <source>Rows holding a NUL character: %1</source>
        <translation>NUL 문자가 들어 있는 행: %1</translation>
    </message>
    <message>
        <source>%1 of %2 rows imported.</source>
        <translation>%2개 행 중 %1개를 가져왔습니다.</translation>
    </message>
    <message>
        <source>The glossary could not be written, so nothing was imported: %1</source>
        <translation>용어집에 쓸 수 없어 아무것도 가져오지 않았습니다: %1</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied</source>
        <translation>용어집: %2개 용어 중 %1개 적용</translation>
    </message>
    <message>
        <source>Glossary: %1 of %2 terms applied; missing: %3</source>
        <translation>용어집: %2개 용어 중 %1개 적용, 누락: %3</translation>
    </message>
    <message numerus="yes">
        <source>Glossary: %n terms</source>
        <translation>
            <numerusform>용어집: 용어 %n개</numerusform>
        </translation>
    </message>
    <message>
        <source>Rows repeating the source term of an earlier row, which they replaced: %1</source>
        <translation>앞 행의 원어를 반복하여 그 행을 대체한 행: %1</translation>
    </message>
</context>
<context>
    <name>Tessaro</name>
    <message>
        <source>Batch Translate</source>
        <translation>일괄 번역</translation>
    </message>
    <message>
        <source>Please wait for the translation model to finish loading.</source>
        <translation>번역 모델 로드가 끝날 때까지 기다려 주세요.</translation>
    </message>
    <message>
        <source>Select TXT / Markdown / Word / PDF (local translation)</source>
        <translation>TXT / Markdown / Word / PDF 선택(로컬 번역)</translation>
    </message>
    <message>
        <source>Documents (*.txt *.md *.markdown *.docx *.pdf);;Text (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;All files (*.*)</source>
        <translation>문서 (*.txt *.md *.markdown *.docx *.pdf);;텍스트 (*.txt *.md *.markdown);;Word (*.docx);;PDF (*.pdf);;모든 파일 (*.*)</translation>
    </message>
    <message>
        <source>Batch translating…</source>
        <translation>일괄 번역 중…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Translating: %1</source>
        <translation>번역 중: %1</translation>
    </message>
    <message>
        <source>Succeeded %1 / %2 files.
Translations written to *.translated.txt next to each source</source>
        <translation>파일 %2개 중 %1개를 번역했습니다.
번역 결과는 각 원본 파일 옆의 *.translated.txt에 저장되었습니다</translation>
    </message>
    <message>
        <source>Failed:</source>
        <translation>실패:</translation>
    </message>
    <message>
        <source>Batch translation complete</source>
        <translation>일괄 번역 완료</translation>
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
        <translation>텍스트 추출 중</translation>
    </message>
    <message>
        <source>%1 · %2 %3/%4</source>
        <translation>%1 · %2 %3/%4</translation>
    </message>
    <message>
        <source>%1: cannot read</source>
        <translation>%1: 읽을 수 없음</translation>
    </message>
    <message>
        <source>%1: file too large to translate as text (over 64 MiB)</source>
        <translation>%1: 파일이 너무 커서 텍스트로 번역할 수 없음(64MiB 초과)</translation>
    </message>
    <message>
        <source>%1: empty text</source>
        <translation>%1: 텍스트가 비어 있음</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>번역 실패</translation>
    </message>
    <message>
        <source>%1: cannot write translation</source>
        <translation>%1: 번역 결과를 저장할 수 없음</translation>
    </message>
    <message>
        <source>Filter history</source>
        <translation>기록 필터</translation>
    </message>
    <message>
        <source>Lookup</source>
        <translation>조회</translation>
    </message>
    <message>
        <source>Examples</source>
        <translation>예문</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>번역</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>기록 지우기</translation>
    </message>
    <message>
        <source>Clear all local translation history? This cannot be undone.</source>
        <translation>로컬 번역 기록을 모두 지우시겠습니까? 이 작업은 되돌릴 수 없습니다.</translation>
    </message>
    <message>
        <source>History cleared</source>
        <translation>기록을 지웠습니다</translation>
    </message>
    <message>
        <source>Export History</source>
        <translation>기록 내보내기</translation>
    </message>
    <message>
        <source>Encrypted history (*.tessarohist)</source>
        <translation>암호화된 기록 (*.tessarohist)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>History exported: %1</source>
        <translation>기록을 내보냈습니다: %1</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>내보내기 실패</translation>
    </message>
    <message>
        <source>Tessaro (tray resident)</source>
        <translation>Tessaro(트레이 상주)</translation>
    </message>
    <message>
        <source>Translate (sentence)</source>
        <translation>번역(문장)</translation>
    </message>
    <message>
        <source>History</source>
        <translation>기록</translation>
    </message>
    <message>
        <source>Minimized to the tray. Click &quot;Quit Completely&quot; to actually exit.</source>
        <translation>트레이로 최소화되었습니다. 프로그램을 종료하려면 &quot;완전히 종료&quot;를 클릭하세요.</translation>
    </message>
    <message>
        <source>GPU layers updated, reloading model…</source>
        <translation>GPU 레이어 수가 변경되어 모델을 다시 로드하는 중…</translation>
    </message>
    <message>
        <source>Loading model in background…</source>
        <translation>백그라운드에서 모델을 로드하는 중…</translation>
    </message>
    <message>
        <source>Model ready · multi-language translation</source>
        <translation>모델 준비 완료 · 다국어 번역</translation>
    </message>
    <message>
        <source>Model failed to load. Please check the model file.</source>
        <translation>모델을 로드하지 못했습니다. 모델 파일을 확인해 주세요.</translation>
    </message>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · 선택 텍스트 번역</translation>
    </message>
    <message>
        <source>Translating…</source>
        <translation>번역 중…</translation>
    </message>
    <message>
        <source>Running local OCR…</source>
        <translation>로컬 OCR 실행 중…</translation>
    </message>
    <message>
        <source>Screenshot cancelled</source>
        <translation>스크린샷이 취소되었습니다</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot OCR</source>
        <translation>Tessaro · 스크린샷 OCR</translation>
    </message>
    <message>
        <source>OCR not completed</source>
        <translation>OCR을 완료하지 못했습니다</translation>
    </message>
    <message>
        <source>Tessaro · Screenshot Translate</source>
        <translation>Tessaro · 스크린샷 번역</translation>
    </message>
    <message>
        <source>Offline mode · %1</source>
        <translation>오프라인 모드 · %1</translation>
    </message>
    <message>
        <source>Model awaiting load</source>
        <translation>모델 로드 대기 중</translation>
    </message>
    <message>
        <source>History awaiting load</source>
        <translation>기록 로드 대기 중</translation>
    </message>
    <message>
        <source>Glossary awaiting load</source>
        <translation>용어집 로드 대기 중</translation>
    </message>
    <message>
        <source>Offline mode · Initializing…</source>
        <translation>오프라인 모드 · 초기화 중…</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>번역</translation>
    </message>
    <message>
        <source>Source text</source>
        <translation>원문</translation>
    </message>
    <message>
        <source>The text to translate. Ctrl+Enter translates it.</source>
        <translation>번역할 텍스트입니다. Ctrl+Enter를 누르면 번역합니다.</translation>
    </message>
    <message>
        <source>The translation of the source text, read-only.</source>
        <translation>원문을 번역한 결과입니다(읽기 전용).</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>페이지</translation>
    </message>
    <message>
        <source>Switches between translating and the translation history.</source>
        <translation>번역 화면과 번역 기록 화면을 전환합니다.</translation>
    </message>
    <message>
        <source>Source language</source>
        <translation>원본 언어</translation>
    </message>
    <message>
        <source>Target language</source>
        <translation>대상 언어</translation>
    </message>
    <message>
        <source>Auto-detect</source>
        <translation>자동 감지</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>General</source>
        <translation>일반</translation>
    </message>
    <message>
        <source>Technical</source>
        <translation>기술</translation>
    </message>
    <message>
        <source>Business</source>
        <translation>비즈니스</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Close to tray</source>
        <translation>단축키: %1 선택 텍스트 번역 · %2 스크린샷 OCR · 창을 닫으면 트레이로 이동</translation>
    </message>
    <message>
        <source> (some failed to register — possibly in use)</source>
        <translation> (일부 단축키 등록 실패 — 이미 사용 중일 수 있음)</translation>
    </message>
    <message>
        <source>AI Translate</source>
        <translation>AI 번역</translation>
    </message>
    <message>
        <source>My Translations</source>
        <translation>내 번역</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>새로 고침</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. All inference is local — nothing is uploaded.</source>
        <translation>문장을 입력하고 [번역]을 클릭하세요. 모든 추론은 로컬에서 실행됩니다 — 아무것도 업로드되지 않습니다.</translation>
    </message>
    <message>
        <source>Local translation records. Export or clear.</source>
        <translation>로컬 번역 기록입니다. 내보내거나 지울 수 있습니다.</translation>
    </message>
    <message>
        <source>Enter a sentence or paragraph to translate…</source>
        <translation>번역할 문장이나 단락을 입력하세요…</translation>
    </message>
    <message>
        <source>History (read-only preview)</source>
        <translation>기록(읽기 전용 미리 보기)</translation>
    </message>
    <message>
        <source>Filter history…</source>
        <translation>기록 필터…</translation>
    </message>
    <message>
        <source>Model not ready</source>
        <translation>모델이 준비되지 않음</translation>
    </message>
    <message>
        <source>The translation model is still loading. If this message keeps appearing, make sure the models folder is next to the program, then restart Tessaro.</source>
        <translation>번역 모델을 아직 로드하는 중입니다. 이 메시지가 계속 표시되면 models 폴더가 프로그램과 같은 위치에 있는지 확인한 후 Tessaro를 다시 시작하세요.</translation>
    </message>
    <message>
        <source>Translation complete (local)</source>
        <translation>번역 완료(로컬)</translation>
    </message>
    <message>
        <source>Tessaro · Notice</source>
        <translation>Tessaro · 알림</translation>
    </message>
    <message>
        <source>Translation not completed</source>
        <translation>번역을 완료하지 못했습니다</translation>
    </message>
    <message>
        <source>Welcome to Tessaro.</source>
        <translation>Tessaro에 오신 것을 환영합니다.</translation>
    </message>
    <message>
        <source>• Translation runs locally — your text is not uploaded.</source>
        <translation>• 번역은 로컬에서 실행됩니다 — 입력한 텍스트는 업로드되지 않습니다.</translation>
    </message>
    <message>
        <source>• Place the Hy-MT model under the app&apos;s models folder (see status panel).</source>
        <translation>• Hy-MT 모델을 앱의 models 폴더에 넣으세요(상태 패널 참조).</translation>
    </message>
    <message>
        <source>Help → About for version and support.</source>
        <translation>버전 및 지원 정보는 도움말 → Tessaro 정보에서 확인하세요.</translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation>환영합니다</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;Version %1 · %2&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tessaro&lt;/h3&gt;&lt;p&gt;버전 %1 · %2&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Offline AI translation, selection translate, screenshot OCR, glossary, and batch documents.&lt;/p&gt;</source>
        <translation>&lt;p&gt;오프라인 AI 번역, 선택 텍스트 번역, 스크린샷 OCR, 용어집, 문서 일괄 번역을 지원합니다.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Tessaro</source>
        <translation>Tessaro 정보</translation>
    </message>
    <message>
        <source>bind the command tessaro --translate-selection or tessaro --screenshot-ocr in your desktop&apos;s keyboard settings</source>
        <translation>데스크톱의 키보드 설정에서 명령 tessaro --translate-selection 또는 tessaro --screenshot-ocr을 지정하세요</translation>
    </message>
    <message>
        <source> (waiting for the desktop to bind them)</source>
        <translation> (데스크톱이 지정하기를 기다리는 중)</translation>
    </message>
    <message>
        <source> (bound by the desktop)</source>
        <translation> (데스크톱이 지정함)</translation>
    </message>
    <message>
        <source> (the desktop bound only some of them; %1)</source>
        <translation> (데스크톱이 일부만 지정함; %1)</translation>
    </message>
    <message>
        <source> (refused in the desktop&apos;s shortcut dialog; %1)</source>
        <translation> (데스크톱의 단축키 대화 상자에서 거부됨; %1)</translation>
    </message>
    <message>
        <source> (this desktop offers no global hotkeys; %1)</source>
        <translation> (이 데스크톱은 전역 단축키를 제공하지 않음; %1)</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop refused the screen capture</source>
        <translation>스크린샷이 취소되었습니다: 데스크톱이 화면 캡처를 거부했습니다</translation>
    </message>
    <message>
        <source>Screenshot cancelled: this desktop offers no screenshot service</source>
        <translation>스크린샷이 취소되었습니다: 이 데스크톱은 스크린샷 서비스를 제공하지 않습니다</translation>
    </message>
    <message>
        <source>Screenshot cancelled: the desktop&apos;s screenshot could not be read</source>
        <translation>스크린샷이 취소되었습니다: 데스크톱의 스크린샷을 읽을 수 없습니다</translation>
    </message>
    <message>
        <source>No model file was found. Place Hy-MT2-1.8B-Q4_K_M.gguf (about 1.1 GB) in %1; Tessaro loads it as soon as the copy is complete.</source>
        <translation>모델 파일을 찾을 수 없습니다. Hy-MT2-1.8B-Q4_K_M.gguf(약 1.1GB)를 %1에 넣으세요. 복사가 끝나면 Tessaro가 바로 불러옵니다.</translation>
    </message>
    <message>
        <source>%1

Place a working model file in %2; Tessaro loads it as soon as the copy is complete.</source>
        <translation>%1

정상적인 모델 파일을 %2에 넣으세요. 복사가 끝나면 Tessaro가 바로 불러옵니다.</translation>
    </message>
    <message>
        <source>Open models folder</source>
        <translation>모델 폴더 열기</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>중지</translation>
    </message>
    <message>
        <source>Batch: %1 blocks translated, %2 taken from earlier runs</source>
        <translation>일괄 번역: %1개 블록 번역, %2개는 이전 실행에서 가져옴</translation>
    </message>
    <message>
        <source>File %1 of %2 · block %3 of %4</source>
        <translation>파일 %1/%2 · 블록 %3/%4</translation>
    </message>
    <message>
        <source>File %1 of %2</source>
        <translation>파일 %1/%2</translation>
    </message>
    <message>
        <source>Elapsed %1</source>
        <translation>경과 %1</translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>약 %1 남음</translation>
    </message>
    <message>
        <source>%1 tokens/s</source>
        <translation>%1 토큰/초</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: the translation reached the answer limit and was cut off</source>
        <translation>%1: 블록 %2/%3: 번역이 답변 길이 한도에 도달해 잘렸습니다</translation>
    </message>
    <message>
        <source>%1: block %2 of %3: %4</source>
        <translation>%1: 블록 %2/%3: %4</translation>
    </message>
    <message>
        <source>Hotkeys: %1 Translate selection · %2 Screenshot OCR · Closing the window quits</source>
        <translation>단축키: %1 선택 텍스트 번역 · %2 스크린샷 OCR · 창을 닫으면 종료</translation>
    </message>
    <message>
        <source>&amp;Show main window</source>
        <translation>메인 창 표시(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;Quit Completely</source>
        <translation>완전히 종료(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>파일(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Batch Translate TXT/MD/DOCX/PDF…</source>
        <translation>TXT/MD/DOCX/PDF 일괄 번역(&amp;B)…</translation>
    </message>
    <message>
        <source>&amp;Export History…</source>
        <translation>기록 내보내기(&amp;E)…</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>도구(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Settings…</source>
        <translation>설정(&amp;S)…</translation>
    </message>
    <message>
        <source>&amp;Glossary…</source>
        <translation>용어집(&amp;G)…</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>도움말(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;User guide (website)…</source>
        <translation>사용자 가이드(웹사이트)(&amp;U)…</translation>
    </message>
    <message>
        <source>&amp;About Tessaro…</source>
        <translation>Tessaro 정보(&amp;A)…</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>언어(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;Auto (system)</source>
        <translation>자동(시스템)(&amp;A)</translation>
    </message>
    <message>
        <source>Enter the API key of the server at %1.</source>
        <translation>%1 서버의 API 키를 입력하세요.</translation>
    </message>
    <message>
        <source>Enter a sentence and click Translate. The text is sent to the inference server for translation.</source>
        <translation>문장을 입력하고 [번역]을 클릭하세요. 텍스트는 번역을 위해 추론 서버로 전송됩니다.</translation>
    </message>
    <message>
        <source>Translation complete (server)</source>
        <translation>번역 완료 (서버)</translation>
    </message>
</context>
<context>
    <name>TessaroClass</name>
    <message>
        <source>Tessaro · AI Translator</source>
        <translation>Tessaro · AI 번역기</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Offline · No Internet</source>
        <translation>오프라인 · 인터넷 사용 안 함</translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation>빠른 작업</translation>
    </message>
    <message>
        <source>Translate Selection</source>
        <translation>선택 텍스트 번역</translation>
    </message>
    <message>
        <source>Look Up Selection</source>
        <translation>선택 텍스트 조회</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>스크린샷 OCR</translation>
    </message>
    <message>
        <source>Status: Initializing…</source>
        <translation>상태: 초기화 중…</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>원본</translation>
    </message>
    <message>
        <source>Target</source>
        <translation>대상</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>스타일</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>기록 지우기</translation>
    </message>
    <message>
        <source>Definitions and translations appear here</source>
        <translation>뜻과 번역이 여기에 표시됩니다</translation>
    </message>
</context>
<context>
    <name>tessaro::BackgroundModelLoader</name>
    <message>
        <source>Model load failed: %1</source>
        <translation>모델 로드 실패: %1</translation>
    </message>
</context>
<context>
    <name>tessaro::FloatingResult</name>
    <message>
        <source>Tessaro · Translate Selection</source>
        <translation>Tessaro · 선택 텍스트 번역</translation>
    </message>
    <message>
        <source>Tessaro</source>
        <translation>Tessaro</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>닫기</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>원문</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>결과</translation>
    </message>
    <message>
        <source>Speak</source>
        <translation>읽어 주기</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>복사</translation>
    </message>
</context>
<context>
    <name>tessaro::HistoryExportDialog</name>
    <message>
        <source>Export History</source>
        <translation>기록 내보내기</translation>
    </message>
    <message>
        <source>Plain JSON (.json)</source>
        <translation>일반 JSON (.json)</translation>
    </message>
    <message>
        <source>Encrypted with a password (.tessarohist)</source>
        <translation>비밀번호로 암호화 (.tessarohist)</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>비밀번호:</translation>
    </message>
    <message>
        <source>Repeat password:</source>
        <translation>비밀번호 다시 입력:</translation>
    </message>
    <message>
        <source>Export format:</source>
        <translation>내보내기 형식:</translation>
    </message>
    <message>
        <source>Enter the password that will open this file; it is not stored anywhere.</source>
        <translation>이 파일을 열 비밀번호를 입력하세요. 비밀번호는 어디에도 저장되지 않습니다.</translation>
    </message>
    <message>
        <source>The two passwords differ.</source>
        <translation>두 비밀번호가 다릅니다.</translation>
    </message>
</context>
<context>
    <name>tessaro::HyMtEngine</name>
    <message>
        <source>Model not loaded</source>
        <translation>모델이 로드되지 않았습니다</translation>
    </message>
    <message>
        <source>Loading model: %1 (GPU layers %2)…</source>
        <translation>모델 로드 중: %1(GPU 레이어 %2)…</translation>
    </message>
    <message>
        <source>Ready · %1 · GPU layers %2 · local llama.cpp · offline by default</source>
        <translation>준비 완료 · %1 · GPU 레이어 %2 · 로컬 llama.cpp · 기본 오프라인</translation>
    </message>
    <message>
        <source>Model load failed: %1 is AngelSlim STQ quantized; the Linux-x64 bundled llama.cpp cannot load it. Use models/Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB) instead, downloadable via scripts/download_hymt_q4</source>
        <translation>모델 로드 실패: %1은(는) AngelSlim STQ 양자화 모델이므로 Linux-x64용 번들 llama.cpp로 로드할 수 없습니다. 대신 models/Hy-MT2-1.8B-Q4_K_M.gguf(약 1.1GB)를 사용하세요. scripts/download_hymt_q4로 다운로드할 수 있습니다</translation>
    </message>
    <message>
        <source> (check that the GGUF is intact)</source>
        <translation> (GGUF 파일이 손상되지 않았는지 확인하세요)</translation>
    </message>
    <message>
        <source>Model load failed: %1</source>
        <translation>모델 로드 실패: %1</translation>
    </message>
    <message>
        <source>No text to translate</source>
        <translation>번역할 텍스트가 없습니다</translation>
    </message>
    <message>
        <source>No word to generate examples for</source>
        <translation>예문을 생성할 단어가 없습니다</translation>
    </message>
    <message>
        <source>Previous inference not finished yet, please wait</source>
        <translation>이전 추론이 아직 끝나지 않았습니다. 잠시 기다려 주세요</translation>
    </message>
    <message>
        <source>Translation failed</source>
        <translation>번역 실패</translation>
    </message>
    <message>
        <source>Engine busy</source>
        <translation>엔진 사용 중</translation>
    </message>
    <message>
        <source>The translation model is still loading. Please try again in a moment.</source>
        <translation>번역 모델을 아직 로드하는 중입니다. 잠시 후 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>Model not found: place Hy-MT2-1.8B-Q4_K_M.gguf (~1.1GB, Linux-ready) in %1 (offline by default; copy it manually)</source>
        <translation>모델을 찾을 수 없음: Hy-MT2-1.8B-Q4_K_M.gguf(~1.1GB, Linux용)를 %1에 넣으세요(기본적으로 오프라인, 직접 복사하세요)</translation>
    </message>
</context>
<context>
    <name>tessaro::ModelLocator</name>
    <message>
        <source>Cannot write the unscrambled copy of %1 to %2: %3</source>
        <translation>%1의 복원된 사본을 %2에 쓸 수 없습니다: %3</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1을(를) 읽을 수 없습니다: %2</translation>
    </message>
    <message>
        <source>cannot seek to byte %1</source>
        <translation>%1바이트 위치로 이동할 수 없습니다</translation>
    </message>
    <message>
        <source>the file ended after %1 of %2 bytes</source>
        <translation>파일이 %2바이트 중 %1바이트에서 끝났습니다</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>일반 파일이 아닙니다</translation>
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
        <translation>드래그하여 선택 · Enter로 확인 · Esc / 오른쪽 클릭으로 취소</translation>
    </message>
</context>
<context>
    <name>tessaro::SettingsDialog</name>
    <message>
        <source>Settings · Tessaro</source>
        <translation>설정 · Tessaro</translation>
    </message>
    <message>
        <source>0 = CPU only; &gt;0 tries to offload that many layers to the GPU (requires a backend like ggml-cuda)</source>
        <translation>0 = CPU만 사용, &gt;0 = 지정한 수만큼 레이어를 GPU로 오프로드 시도(ggml-cuda 등의 백엔드 필요)</translation>
    </message>
    <message>
        <source>GPU layers (n_gpu_layers)</source>
        <translation>GPU 레이어 수(n_gpu_layers)</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>밝게</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>어둡게</translation>
    </message>
    <message>
        <source>Follow system</source>
        <translation>시스템 설정 따르기</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>테마</translation>
    </message>
    <message>
        <source>Auto (system)</source>
        <translation>자동(시스템)</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>언어</translation>
    </message>
    <message>
        <source>GPU backend detection</source>
        <translation>GPU 백엔드 감지</translation>
    </message>
    <message>
        <source>Apply suggested layers (%1)</source>
        <translation>권장 레이어 수 적용(%1)</translation>
    </message>
    <message>
        <source>Open app folder</source>
        <translation>앱 폴더 열기</translation>
    </message>
    <message>
        <source>Translate selection</source>
        <translation>선택 텍스트 번역</translation>
    </message>
    <message>
        <source>Screenshot OCR</source>
        <translation>스크린샷 OCR</translation>
    </message>
    <message>
        <source>Settings are stored locally only. Changing GPU layers reloads the translation model.
Hotkeys should include Ctrl/Shift to avoid conflicts with the system.</source>
        <translation>설정은 로컬에만 저장됩니다. GPU 레이어 수를 변경하면 번역 모델을 다시 로드합니다.
시스템 단축키와 충돌하지 않도록 Ctrl/Shift를 포함하는 것이 좋습니다.</translation>
    </message>
    <message>
        <source>GPU suggestion</source>
        <translation>GPU 권장 설정</translation>
    </message>
    <message>
        <source>No ggml backend shared object detected; suggested layers set to 0 (CPU).
Please build and copy the CUDA/Vulkan shared objects first.</source>
        <translation>ggml 백엔드 공유 라이브러리를 찾지 못해 권장 레이어 수를 0(CPU)으로 설정했습니다.
먼저 CUDA/Vulkan 공유 라이브러리를 빌드하여 복사해 주세요.</translation>
    </message>
    <message>
        <source>GPU backend not ready</source>
        <translation>GPU 백엔드가 준비되지 않음</translation>
    </message>
    <message>
        <source>No libggml-cuda.so / libggml-vulkan.so detected; layers &gt; 0 will likely have no effect.
Save this setting anyway?

Choose &quot;No&quot; to revert to 0.</source>
        <translation>libggml-cuda.so / libggml-vulkan.so를 찾지 못했습니다. 레이어 수를 0보다 크게 설정해도 효과가 없을 가능성이 높습니다.
그래도 이 설정을 저장하시겠습니까?

0으로 되돌리려면 &quot;아니요&quot;를 선택하세요.</translation>
    </message>
    <message>
        <source>Hotkey not saved</source>
        <translation>단축키를 저장하지 않았습니다</translation>
    </message>
    <message>
        <source>The hotkey for &quot;%1&quot; needs Ctrl, Alt or Meta: Shift alone would take a key away from typing.</source>
        <translation>&quot;%1&quot; 단축키에는 Ctrl, Alt, Meta 중 하나가 필요합니다. Shift만으로는 입력에 쓰는 키를 빼앗게 됩니다.</translation>
    </message>
    <message>
        <source>%1 is an editing key that every application needs. Choose another combination for &quot;%2&quot;.</source>
        <translation>%1은(는) 모든 애플리케이션에 필요한 편집 키입니다. &quot;%2&quot;에는 다른 조합을 선택하세요.</translation>
    </message>
    <message>
        <source>Both hotkeys are %1. Choose a different combination for each.</source>
        <translation>두 단축키가 모두 %1입니다. 각각 다른 조합을 선택하세요.</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>%1 지우기</translation>
    </message>
    <message>
        <source>General</source>
        <translation>일반</translation>
    </message>
    <message>
        <source>Engine</source>
        <translation>엔진</translation>
    </message>
    <message>
        <source>Local model</source>
        <translation>로컬 모델</translation>
    </message>
    <message>
        <source>Inference server</source>
        <translation>추론 서버</translation>
    </message>
    <message>
        <source>Translate with</source>
        <translation>번역에 사용</translation>
    </message>
    <message>
        <source>Server address</source>
        <translation>서버 주소</translation>
    </message>
    <message>
        <source>List models</source>
        <translation>모델 목록</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>모델</translation>
    </message>
    <message>
        <source>API key</source>
        <translation>API 키</translation>
    </message>
    <message>
        <source>allow unencrypted connections on this network</source>
        <translation>이 네트워크에서 암호화되지 않은 연결 허용</translation>
    </message>
    <message>
        <source>Plain http:// sends your texts and the API key unencrypted: anyone on this network can read them. Allow it only on a network you trust.</source>
        <translation>일반 http://는 텍스트와 API 키를 암호화하지 않고 보냅니다. 이 네트워크의 누구나 읽을 수 있습니다. 신뢰할 수 있는 네트워크에서만 허용하세요.</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>찾아보기…</translation>
    </message>
    <message>
        <source>CA file</source>
        <translation>CA 파일</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>연결 테스트</translation>
    </message>
    <message>
        <source>No secret store is available: the key is kept only until Tessaro quits.</source>
        <translation>비밀 저장소를 사용할 수 없습니다. 키는 Tessaro를 종료할 때까지만 보관됩니다.</translation>
    </message>
    <message>
        <source>The secret store could not be read: %1</source>
        <translation>비밀 저장소를 읽을 수 없습니다: %1</translation>
    </message>
    <message>
        <source>The CA file %1 cannot be read.</source>
        <translation>CA 파일 %1을(를) 읽을 수 없습니다.</translation>
    </message>
    <message>
        <source>The server address must start with http:// or https://, for example http://127.0.0.1:8080/v1.</source>
        <translation>서버 주소는 http:// 또는 https://로 시작해야 합니다(예: http://127.0.0.1:8080/v1).</translation>
    </message>
    <message>
        <source>%1 is not this computer, and plain http:// would send your texts and the API key unencrypted. Use https://, or tick &quot;allow unencrypted connections on this network&quot;.</source>
        <translation>%1은(는) 이 컴퓨터가 아니며, 일반 http://는 텍스트와 API 키를 암호화하지 않고 보냅니다. https://를 사용하거나 &quot;이 네트워크에서 암호화되지 않은 연결 허용&quot;을 선택하세요.</translation>
    </message>
    <message>
        <source>Certificates (*.pem *.crt);;All files (*)</source>
        <translation>인증서 (*.pem *.crt);;모든 파일 (*)</translation>
    </message>
    <message>
        <source>Server not saved</source>
        <translation>서버가 저장되지 않음</translation>
    </message>
</context>
<context>
    <name>tessaro::TermBaseDialog</name>
    <message>
        <source>Glossary · Tessaro</source>
        <translation>용어집 · Tessaro</translation>
    </message>
    <message>
        <source>When the source text matches a term during translation, the translation below is used first (local, offline).
CSV format: source,target[,note]</source>
        <translation>번역할 때 원문이 용어와 일치하면 아래에 등록한 번역을 우선 사용합니다(로컬, 오프라인).
CSV 형식: source,target[,note]</translation>
    </message>
    <message>
        <source>Source term</source>
        <translation>원본 용어</translation>
    </message>
    <message>
        <source>Translation</source>
        <translation>번역</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>메모</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>메모(선택 사항)</translation>
    </message>
    <message>
        <source>Add/Update</source>
        <translation>추가/업데이트</translation>
    </message>
    <message>
        <source>Remove selected</source>
        <translation>선택 항목 삭제</translation>
    </message>
    <message>
        <source>Import CSV…</source>
        <translation>CSV 가져오기…</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>CSV 내보내기…</translation>
    </message>
    <message>
        <source>Glossary</source>
        <translation>용어집</translation>
    </message>
    <message>
        <source>Please fill in both the source term and its translation.</source>
        <translation>원본 용어와 번역을 모두 입력해 주세요.</translation>
    </message>
    <message>
        <source>Import term CSV</source>
        <translation>용어 CSV 가져오기</translation>
    </message>
    <message>
        <source>CSV (*.csv);;All files (*.*)</source>
        <translation>CSV (*.csv);;모든 파일 (*.*)</translation>
    </message>
    <message>
        <source>Import failed</source>
        <translation>가져오기 실패</translation>
    </message>
    <message>
        <source>Import complete</source>
        <translation>가져오기 완료</translation>
    </message>
    <message>
        <source>Terms imported. Total now %1.</source>
        <translation>용어를 가져왔습니다. 현재 총 %1개입니다.</translation>
    </message>
    <message>
        <source>Export term CSV</source>
        <translation>용어 CSV 내보내기</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>내보내기 실패</translation>
    </message>
    <message>
        <source>Export complete</source>
        <translation>내보내기 완료</translation>
    </message>
    <message>
        <source>A glossary term cannot contain a NUL character.</source>
        <translation>용어집 용어에는 NUL 문자를 넣을 수 없습니다.</translation>
    </message>
</context>
</TS>
