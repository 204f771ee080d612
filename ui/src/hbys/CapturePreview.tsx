// The preview window of a recorded capture: the whole record as editable JSON, with search and replace, undo,
// the suspicious-pattern hints, and the confirmation that sends it through the engine's last check.
//
// The editor is not redrawn by React: it keeps its own content, and the window reads the text when it needs it.
// Typing only marks the text as changed; the hints and the search results follow once typing pauses for
// SCAN_DELAY_MS, and every command (search, replace, undo, confirm) reads the text first.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { errorText } from '../core/invokeCommand';
import { closeWindow, emit } from '../host';
import type { View } from '../views/chooseView';
import { ChunkedEditor } from './chunkedEditor';
import { engineMessage } from './engineMessage';
import { PREVIEW_CONFIRMED, TEXT_READ_FAILED } from './guidedCapture';
import {
  DEFAULT_LINE_HEIGHT,
  EditHistory,
  findMatches,
  replaceRanges,
  scanHints,
  type Hint,
  scrollTopFor,
  stepIndex,
  type Range,
} from './previewText';

export const TEXT_BROKEN_JSON =
  'İçerik geçerli bir kayıt değil (JSON bozulmuş). Düzenlemeyi gözden geçirin; köşeli/süslü parantez ve virgülleri bozmamaya dikkat edin.';
export const TEXT_SAVE_FAILED = 'Kayıt kaydedilemedi.';

export function lintRefusalText(hints: readonly string[]): string {
  return `Kayıtta kişisel veri olabilecek desen(ler) bulundu: ${hints.join(', ')}. İlgili satırları silip tekrar deneyin — bu hâliyle gönderilemez.`;
}

type PreviewView = Extract<View, { kind: 'capturePreview' }>;

interface WriteAnswer {
  success?: boolean;
  error?: string | null;
  code?: string | null;
  findings?: Array<{ hint?: unknown }>;
}

type Load = { kind: 'loading' } | { kind: 'error'; text: string } | { kind: 'ready' };

// The pause in typing after which the hints and the search results follow the text.
export const SCAN_DELAY_MS = 150;

// What an edit puts in place of the selection, for the edits the editor makes itself when the selection reaches
// over several blocks; null for others (dragging, composing), which the browser makes.
function replacementOf(e: InputEvent): string | null {
  const type = e.inputType;
  if (type === 'insertText' || type === 'insertReplacementText')
    return e.data ?? e.dataTransfer?.getData('text/plain') ?? '';
  if (type === 'insertFromPaste' || type === 'insertFromPasteAsQuotation' || type === 'insertFromYank')
    return e.dataTransfer?.getData('text/plain') ?? e.data ?? '';
  if (type === 'insertLineBreak' || type === 'insertParagraph') return '\n';
  if (type.startsWith('delete') && type !== 'deleteByDrag') return '';
  return null;
}

export function CapturePreview({ view, now = () => Date.now() }: { view: PreviewView; now?: () => number }) {
  const { captureId } = view;
  const history = useRef<EditHistory | null>(null);
  const editorNode = useRef<HTMLDivElement>(null);
  const editor = useRef<ChunkedEditor | null>(null);
  // The editor holds edits the history's text does not have yet.
  const dirty = useRef(false);
  const scanTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The text the hints and the search results were found in.
  const [text, setText] = useState('');
  const [load, setLoad] = useState<Load>({ kind: 'loading' });
  const [query, setQuery] = useState('');
  const [replacement, setReplacement] = useState('');
  const [current, setCurrent] = useState(0);
  const [hintAt, setHintAt] = useState(0);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [, setVersion] = useState(0);

  useEffect(() => {
    let alive = true;
    engineMessage<{ success?: boolean; capture?: unknown; error?: string | null } | null>('capture.read', { captureId })
      .then((read) => {
        if (!alive) return;
        if (read?.success === true && read.capture && typeof read.capture === 'object') {
          const loaded = JSON.stringify(read.capture, null, 2);
          history.current = new EditHistory(loaded, now);
          setText(loaded);
          setLoad({ kind: 'ready' });
        } else {
          setLoad({ kind: 'error', text: read?.error || TEXT_READ_FAILED });
        }
      })
      .catch((err) => alive && setLoad({ kind: 'error', text: errorText(err) }));
    return () => {
      alive = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read once per id (`now` is new each render)
  }, [captureId]);

  const matches = useMemo(() => findMatches(text, query), [text, query]);
  const hints = useMemo(() => scanHints(text), [text]);
  const shownCurrent = matches.length === 0 ? 0 : Math.min(current, matches.length - 1);
  const shownHint = hints.length === 0 ? 0 : Math.min(hintAt, hints.length - 1);

  const cancelScan = () => {
    if (scanTimer.current !== null) clearTimeout(scanTimer.current);
    scanTimer.current = null;
  };

  // Brings the history's text up to date with the editor.
  const pull = useCallback(() => {
    if (!dirty.current || !editor.current || !history.current) return;
    history.current.settle(editor.current.read());
    dirty.current = false;
  }, []);

  // The text as it stands now, with the hints and the search results following it (at the next render).
  const settle = (): string => {
    cancelScan();
    pull();
    const t = history.current?.text ?? '';
    if (t !== text) setText(t);
    return t;
  };

  // The search results over the current text: those of the last render unless the text moved on since.
  const currentMatches = (): Range[] => {
    const t = settle();
    return t === text ? matches : findMatches(t, query);
  };
  const currentHints = (): Hint[] => {
    const t = settle();
    return t === text ? hints : scanHints(t);
  };

  // Shows a text the history changed to (undo, redo, replace) in the editor.
  const show = () => {
    const h = history.current!;
    const ed = editor.current;
    if (ed) {
      const caret = ed.caretOffset();
      ed.setText(h.text, caret === null ? undefined : Math.min(caret, h.text.length));
    }
    dirty.current = false;
    setText(h.text);
    setVersion((v) => v + 1);
  };

  const undo = () => {
    settle();
    if (history.current?.undo()) show();
  };
  const redo = () => {
    settle();
    if (history.current?.redo()) show();
  };
  const undoRef = useRef(undo);
  const redoRef = useRef(redo);
  undoRef.current = undo;
  redoRef.current = redo;

  // The editor: its content set once at load, then edited by the user and by the commands above.
  useLayoutEffect(() => {
    const node = editorNode.current;
    if (load.kind !== 'ready' || !node || !history.current) return;
    const lineHeight = parseFloat(getComputedStyle(node).lineHeight) || DEFAULT_LINE_HEIGHT;
    const ed = new ChunkedEditor(node, lineHeight);
    ed.setText(history.current.text);
    editor.current = ed;

    const scanLater = () => {
      if (scanTimer.current !== null) clearTimeout(scanTimer.current);
      scanTimer.current = setTimeout(() => {
        scanTimer.current = null;
        if (dirty.current && editor.current && history.current) {
          history.current.settle(editor.current.reshape());
          dirty.current = false;
        }
        // The scans in a task of their own, so that a key pressed meanwhile is not held up by both.
        scanTimer.current = setTimeout(() => {
          scanTimer.current = null;
          setText(history.current!.text);
          setVersion((v) => v + 1);
        }, 0);
      }, SCAN_DELAY_MS);
    };
    const beforeInput = (e: Event) => {
      const type = (e as InputEvent).inputType;
      if (type === 'historyUndo' || type === 'historyRedo') {
        e.preventDefault();
        (type === 'historyUndo' ? undoRef : redoRef).current();
        return;
      }
      // The step an edit starts holds the text from before it: read it while the editor still has it.
      if (history.current?.startsBurst) pull();
      // Edits that join or span blocks are made here; the browser loses text making them in a block it has not
      // laid out (one scrolled far away).
      const data = replacementOf(e as InputEvent);
      if (data !== null && ed.selectionSpansBlocks()) {
        e.preventDefault();
        ed.replaceSelection(data);
        input();
      } else if (type.startsWith('delete') && type !== 'deleteByDrag' && type !== 'deleteByCut') {
        const backward = type.endsWith('Backward');
        if ((backward || type.endsWith('Forward')) && ed.caretAtBlockEdge(backward)) {
          e.preventDefault();
          ed.joinAtCaret(backward);
          input();
        }
      }
    };
    const input = () => {
      const h = history.current;
      if (h) {
        const could = h.canUndo && !h.canRedo;
        h.edited();
        // the undo and redo buttons follow at once
        if (could !== (h.canUndo && !h.canRedo)) setVersion((v) => v + 1);
      }
      dirty.current = true;
      scanLater();
    };
    node.addEventListener('beforeinput', beforeInput);
    node.addEventListener('input', input);
    return () => {
      node.removeEventListener('beforeinput', beforeInput);
      node.removeEventListener('input', input);
      if (scanTimer.current !== null) clearTimeout(scanTimer.current);
      scanTimer.current = null;
      editor.current = null;
    };
  }, [load.kind, pull]);

  const goTo = (r: Range) => {
    const ed = editor.current;
    const el = editorNode.current;
    if (!ed || !el) return;
    ed.select(r.start, r.end);
    const lineHeight = parseFloat(getComputedStyle(el).lineHeight) || DEFAULT_LINE_HEIGHT;
    el.scrollTop = scrollTopFor(history.current?.text ?? '', r.start, lineHeight, el.clientHeight);
  };

  const moveMatch = (by: 1 | -1) => {
    const found = currentMatches();
    if (found.length === 0) return;
    const at = Math.min(current, found.length - 1);
    const next = stepIndex(at, found.length, by);
    setCurrent(next);
    goTo(found[next]);
  };

  const moveHint = (by: 1 | -1) => {
    const found = currentHints();
    if (found.length === 0) return;
    const at = Math.min(hintAt, found.length - 1);
    const next = stepIndex(at, found.length, by);
    setHintAt(next);
    goTo(found[next]);
  };

  const replaceOne = () => {
    const h = history.current;
    const found = currentMatches();
    const m = found[Math.min(current, found.length - 1)];
    if (!h || !m) return;
    h.replace(replaceRanges(h.text, [m], replacement));
    show();
  };

  const replaceAll = () => {
    const h = history.current;
    const found = currentMatches();
    if (!h || found.length === 0) return;
    h.replace(replaceRanges(h.text, found, replacement));
    show();
  };

  const onEditorKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (!(e.ctrlKey || e.metaKey)) return;
    const key = e.key.toLowerCase();
    if (key === 'a' && !e.shiftKey && !e.altKey) {
      e.preventDefault();
      settle();
      editor.current?.selectAll();
    } else if (key === 'z' && !e.shiftKey) {
      e.preventDefault();
      undo();
    } else if (key === 'y' || (key === 'z' && e.shiftKey)) {
      e.preventDefault();
      redo();
    }
  };

  const confirm = async () => {
    let record: unknown;
    try {
      record = JSON.parse(settle());
    } catch {
      setError(TEXT_BROKEN_JSON);
      return;
    }
    setSending(true);
    setError(null);
    try {
      const answer = await engineMessage<WriteAnswer | null>('capture.write', { captureId, capture: record });
      if (answer?.success === true) {
        await emit(PREVIEW_CONFIRMED, { captureId });
        await closeWindow();
        return;
      }
      if (answer?.code === 'PII_LINT_FAILED' && Array.isArray(answer.findings) && answer.findings.length > 0) {
        setError(lintRefusalText(answer.findings.map((f) => String(f?.hint ?? ''))));
      } else {
        setError(answer?.error || TEXT_SAVE_FAILED);
      }
    } catch (err) {
      setError(errorText(err));
    } finally {
      setSending(false);
    }
  };

  const ready = load.kind === 'ready';
  const h = history.current;

  return (
    <main className="preview">
      <h1>Gönderilecek kayıt — önizleme</h1>
      <p>Helvo'ya gönderilecek dosyanın tamamı aşağıdadır.</p>
      <p className="preview-notice">
        Bu kayıt otomatik anonimleştirilir. Sadece ekran/servis yapısı yer alır, sayfa içeriği değil. Yine de bir{' '}
        <strong>kişisel veri</strong> (isim, TC, telefon, tarih vb.) görürseniz <strong>göndermeyin</strong> ya da
        ilgili satırı aşağıda <strong>sildikten sonra onaylayın</strong>. İçerik düzenlenebilir. Onayladığınızda son bir
        güvenlik taramasından geçer, kişisel veri kalırsa gönderilemez.
      </p>

      <div className="preview-tools">
        <input
          aria-label="Ara"
          placeholder="Ara…"
          value={query}
          onChange={(e) => {
            settle();
            setQuery(e.target.value);
            setCurrent(0);
          }}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              moveMatch(e.shiftKey ? -1 : 1);
            }
          }}
        />
        <span className="preview-counter" aria-label="Eşleşme">
          {matches.length === 0 ? '0/0' : `${shownCurrent + 1}/${matches.length}`}
        </span>
        <button type="button" className="btn" title="Önceki eşleşme (Shift+Enter)" onClick={() => moveMatch(-1)}>
          ↑
        </button>
        <button type="button" className="btn" title="Sonraki eşleşme (Enter)" onClick={() => moveMatch(1)}>
          ↓
        </button>
        <input
          aria-label="Değiştir"
          placeholder="Değiştir…"
          value={replacement}
          onChange={(e) => setReplacement(e.target.value)}
        />
        <button
          type="button"
          className="btn"
          title="Seçili eşleşmeyi değiştir"
          disabled={matches.length === 0}
          onClick={replaceOne}
        >
          Değiştir
        </button>
        <button
          type="button"
          className="btn"
          title="Tüm eşleşmeleri değiştir"
          disabled={matches.length === 0}
          onClick={replaceAll}
        >
          {matches.length > 0 ? `Tümü (${matches.length})` : 'Tümü'}
        </button>
        <button
          type="button"
          className="btn"
          title="Geri al (Ctrl+Z)"
          aria-label="Geri al"
          disabled={!h?.canUndo}
          onClick={undo}
        >
          ↶
        </button>
        <button
          type="button"
          className="btn"
          title="İleri al (Ctrl+Y)"
          aria-label="İleri al"
          disabled={!h?.canRedo}
          onClick={redo}
        >
          ↷
        </button>
      </div>

      {load.kind === 'loading' && <p className="muted">Yükleniyor…</p>}
      {load.kind === 'error' && (
        <p className="form-error" role="alert">
          {load.text}
        </p>
      )}
      {ready && (
        <div
          ref={editorNode}
          className="preview-editor"
          role="textbox"
          aria-multiline="true"
          aria-label="Kayıt"
          spellCheck={false}
          onKeyDown={onEditorKey}
        />
      )}

      {ready &&
        (hints.length === 0 ? (
          <div className="preview-hints clean">
            <span className="mark">✓</span>
            <span>Şüpheli kişisel-veri deseni bulunamadı — yine de gözle kontrol edin.</span>
          </div>
        ) : (
          <div className="preview-hints found">
            <span className="mark">!</span>
            <span>{hints.length} şüpheli desen</span>
            <button
              type="button"
              className="icon-button"
              title="Önceki şüpheli desen"
              aria-label="Önceki şüpheli desen"
              onClick={() => moveHint(-1)}
            >
              ‹
            </button>
            <span>{`${shownHint + 1} / ${hints.length}`}</span>
            <button
              type="button"
              className="icon-button"
              title="Sonraki şüpheli desen"
              aria-label="Sonraki şüpheli desen"
              onClick={() => moveHint(1)}
            >
              ›
            </button>
            <span>— {hints[shownHint].label}</span>
          </div>
        ))}

      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="preview-footer">
        <button type="button" className="btn" onClick={() => void closeWindow().catch(() => undefined)}>
          Kapat
        </button>
        <button type="button" className="btn btn-primary" disabled={sending || !ready} onClick={() => void confirm()}>
          {sending ? 'Denetleniyor…' : 'İnceledim, onaylıyorum'}
        </button>
      </div>
    </main>
  );
}
