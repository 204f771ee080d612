// The preview window of a recorded capture: the whole record as editable JSON, with search and replace, undo,
// the suspicious-pattern hints, and the confirmation that sends it through the engine's last check.

import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { errorText } from '../core/invokeCommand';
import { closeWindow, emit } from '../host';
import type { View } from '../views/chooseView';
import { engineMessage } from './engineMessage';
import { PREVIEW_CONFIRMED, TEXT_READ_FAILED } from './guidedCapture';
import {
  DEFAULT_LINE_HEIGHT,
  EditHistory,
  findMatches,
  replaceRanges,
  scanHints,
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

export function CapturePreview({ view, now = () => Date.now() }: { view: PreviewView; now?: () => number }) {
  const { captureId } = view;
  const history = useRef<EditHistory | null>(null);
  const editor = useRef<HTMLTextAreaElement>(null);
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
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [captureId]);

  const matches = useMemo(() => findMatches(text, query), [text, query]);
  const hints = useMemo(() => scanHints(text), [text]);
  const shownCurrent = matches.length === 0 ? 0 : Math.min(current, matches.length - 1);
  const shownHint = hints.length === 0 ? 0 : Math.min(hintAt, hints.length - 1);

  const sync = () => {
    setText(history.current!.text);
    setVersion((v) => v + 1);
  };

  const goTo = (r: Range) => {
    const el = editor.current;
    if (!el) return;
    el.focus();
    el.setSelectionRange(r.start, r.end);
    const lineHeight = parseFloat(getComputedStyle(el).lineHeight) || DEFAULT_LINE_HEIGHT;
    el.scrollTop = scrollTopFor(el.value, r.start, lineHeight, el.clientHeight);
  };

  const moveMatch = (by: 1 | -1) => {
    if (matches.length === 0) return;
    const next = stepIndex(shownCurrent, matches.length, by);
    setCurrent(next);
    goTo(matches[next]);
  };

  const moveHint = (by: 1 | -1) => {
    if (hints.length === 0) return;
    const next = stepIndex(shownHint, hints.length, by);
    setHintAt(next);
    goTo(hints[next]);
  };

  const replaceOne = () => {
    const h = history.current;
    const m = matches[shownCurrent];
    if (!h || !m) return;
    h.replace(replaceRanges(h.text, [m], replacement));
    sync();
  };

  const replaceAll = () => {
    const h = history.current;
    if (!h || matches.length === 0) return;
    h.replace(replaceRanges(h.text, matches, replacement));
    sync();
  };

  const undo = () => {
    if (history.current?.undo()) sync();
  };
  const redo = () => {
    if (history.current?.redo()) sync();
  };

  const onEditorKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (!(e.ctrlKey || e.metaKey)) return;
    const key = e.key.toLowerCase();
    if (key === 'z' && !e.shiftKey) {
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
      record = JSON.parse(text);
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
        <strong>kişisel veri</strong> (isim, TC, telefon, tarih vb.) görürseniz <strong>göndermeyin</strong> ya da ilgili
        satırı aşağıda <strong>sildikten sonra onaylayın</strong>. İçerik düzenlenebilir. Onayladığınızda son bir
        güvenlik taramasından geçer, kişisel veri kalırsa gönderilemez.
      </p>

      <div className="preview-tools">
        <input
          aria-label="Ara"
          placeholder="Ara…"
          value={query}
          onChange={(e) => {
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
        <button type="button" className="btn" title="Seçili eşleşmeyi değiştir" disabled={matches.length === 0} onClick={replaceOne}>
          Değiştir
        </button>
        <button type="button" className="btn" title="Tüm eşleşmeleri değiştir" disabled={matches.length === 0} onClick={replaceAll}>
          {matches.length > 0 ? `Tümü (${matches.length})` : 'Tümü'}
        </button>
        <button type="button" className="btn" title="Geri al (Ctrl+Z)" aria-label="Geri al" disabled={!h?.canUndo} onClick={undo}>
          ↶
        </button>
        <button type="button" className="btn" title="İleri al (Ctrl+Y)" aria-label="İleri al" disabled={!h?.canRedo} onClick={redo}>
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
        <textarea
          ref={editor}
          className="preview-editor"
          aria-label="Kayıt"
          spellCheck={false}
          value={text}
          onChange={(e) => {
            history.current!.type(e.target.value);
            sync();
          }}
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
            <button type="button" className="icon-button" title="Önceki şüpheli desen" aria-label="Önceki şüpheli desen" onClick={() => moveHint(-1)}>
              ‹
            </button>
            <span>{`${shownHint + 1} / ${hints.length}`}</span>
            <button type="button" className="icon-button" title="Sonraki şüpheli desen" aria-label="Sonraki şüpheli desen" onClick={() => moveHint(1)}>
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
