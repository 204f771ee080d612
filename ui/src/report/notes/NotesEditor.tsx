// The doctor's note beside a patient's report: an editable area with a small toolbar. What it does with the note
// (loading, autosave, writes) lives in NoteSession; this component draws and turns keys and clicks into edits.

import {
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type KeyboardEvent,
  type MouseEvent,
} from 'react';
import { messageDialog } from '../../host';
import { areaText, caretAfter, caretIn, placeCaret } from './caret';
import { htmlToMarkdown } from './markdown';
import { canSaveNow, NoteSession, noticeText, saveStatus } from './noteSession';
import './notes.css';

export const NOTE_PLACEHOLDER = "Doktor notu — formatlamayı toolbar'dan ya da Ctrl+B/I/U ile uygulayın.";

type Mark = 'bold' | 'italic' | 'underline' | 'strikeThrough' | 'insertUnorderedList' | 'insertOrderedList' | 'quote';

interface Tool {
  label: string;
  title: string;
  run: (area: HTMLElement) => void;
  mark?: Mark;
}

function exec(command: string, value?: string): void {
  document.execCommand(command, false, value);
}

function insideQuote(area: HTMLElement): boolean {
  let node: Node | null = document.getSelection()?.anchorNode ?? null;
  while (node && node !== area) {
    if (node.nodeName === 'BLOCKQUOTE') return true;
    node = node.parentNode;
  }
  return false;
}

// The toolbar's groups: a narrow drawer wraps the toolbar between groups, never leaving one button of a group alone
// on a line.
const TOOL_GROUPS: Tool[][] = [
  [
    { label: 'B', title: 'Kalın (Ctrl+B)', run: () => exec('bold'), mark: 'bold' },
    { label: 'I', title: 'İtalik (Ctrl+I)', run: () => exec('italic'), mark: 'italic' },
    { label: 'U', title: 'Altı çizili (Ctrl+U)', run: () => exec('underline'), mark: 'underline' },
    { label: 'S', title: 'Üstü çizili', run: () => exec('strikeThrough'), mark: 'strikeThrough' },
  ],
  [
    { label: '•', title: 'Madde listesi', run: () => exec('insertUnorderedList'), mark: 'insertUnorderedList' },
    { label: '1.', title: 'Numaralı liste', run: () => exec('insertOrderedList'), mark: 'insertOrderedList' },
    { label: '→', title: 'Girinti artır (Tab)', run: () => exec('indent') },
    { label: '←', title: 'Girinti azalt (Shift+Tab)', run: () => exec('outdent') },
    {
      label: '❝',
      title: 'Alıntı',
      run: (area) => exec('formatBlock', insideQuote(area) ? 'p' : 'blockquote'),
      mark: 'quote',
    },
  ],
  [
    { label: '↶', title: 'Geri al (Ctrl+Z)', run: () => exec('undo') },
    { label: '↷', title: 'İleri al (Ctrl+Y)', run: () => exec('redo') },
  ],
];

function readMarks(area: HTMLElement): Set<Mark> {
  const on = new Set<Mark>();
  const marks: Mark[] = ['bold', 'italic', 'underline', 'strikeThrough', 'insertUnorderedList', 'insertOrderedList'];
  for (const m of marks) {
    try {
      if (document.queryCommandState(m)) on.add(m);
    } catch {
      // an engine without the query: no state shown
    }
  }
  if (insideQuote(area)) on.add('quote');
  return on;
}

export interface NotesEditorProps {
  patientId: string;
  patientName?: string;
  fill?: boolean;
  // A session made by the caller (tests, or a drawer that outlives its editor); else the editor keeps its own.
  session?: NoteSession;
}

export function NotesEditor({ patientId, patientName, fill, session: given }: NotesEditorProps) {
  const own = useRef<NoteSession | null>(null);
  const session = useMemo(() => given ?? (own.current ??= new NoteSession()), [given]);
  const state = useSyncExternalStore(session.store.subscribe, session.store.getState);
  const area = useRef<HTMLDivElement>(null);
  const [marks, setMarks] = useState<Set<Mark>>(new Set());

  // (before the screen is drawn: the new patient's name never stands over the previous patient's note, and a note
  // the page holds is in the area as the name appears)
  useLayoutEffect(() => {
    void session.open(patientId, patientName);
    // (a new name alone opens nothing anew)
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [session, patientId]);

  useEffect(() => () => void session.close(), [session]);

  // A finished load puts the note in; the area is otherwise the user's. When the same patient's note is put in while
  // the clinician types (another window's save taken in), the caret stays where it was in the text.
  const drawnFor = useRef<string | null>(null);
  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    const caret = drawnFor.current === state.patientId ? caretIn(el) : null;
    const before = caret === null ? '' : areaText(el);
    el.innerHTML = state.html;
    drawnFor.current = state.patientId;
    if (caret !== null) placeCaret(el, caretAfter(before, areaText(el), caret));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a finished load writes the area, never the typing
  }, [state.loadCount]);

  useEffect(() => {
    const onSelection = () => {
      const el = area.current;
      const anchor = document.getSelection()?.anchorNode;
      if (el && anchor && el.contains(anchor)) setMarks(readMarks(el));
    };
    document.addEventListener('selectionchange', onSelection);
    return () => document.removeEventListener('selectionchange', onSelection);
  }, []);

  // Until the session shows this patient (a switch under way), the state is another patient's: none of it is drawn
  // here and the area takes no keys.
  const shown = state.patientId === patientId;

  const changed = () => {
    if (area.current && shown) session.input(htmlToMarkdown(area.current));
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Tab') {
      e.preventDefault();
      exec(e.shiftKey ? 'outdent' : 'indent');
      return;
    }
    if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
    const key = e.key.toLowerCase();
    const action: Record<string, () => void> = {
      b: () => exec('bold'),
      i: () => exec('italic'),
      u: () => exec('underline'),
      s: () => void session.manualSave(),
      z: () => exec(e.shiftKey ? 'redo' : 'undo'),
      y: () => exec('redo'),
    };
    const run = action[key];
    if (!run) return;
    e.preventDefault();
    run();
  };

  const keepSelection = (e: MouseEvent) => e.preventDefault();
  const status = shown ? saveStatus(state) : null;
  const readOnly = !shown || !state.loaded;
  const unsavedFailure = shown && state.saveError !== null && state.loaded && state.current !== state.saved;
  const notice = shown ? state.notice : null;

  const discard = async () => {
    const sure = await messageDialog({
      title: 'Kaydedilmemiş metni at',
      message: `${patientName || 'Bu hasta'} için kaydedilemeyen metin silinsin mi? Not, son kaydedilen haline döner.`,
      kind: 'warning',
      okLabel: 'Metni at',
      cancelLabel: 'Vazgeç',
    }).catch(() => false);
    if (sure) session.discard();
  };

  return (
    <section className={`notes-editor${fill ? ' notes-editor--fill' : ''}`} aria-label="Doktor Notu">
      <header className="notes-editor__head">
        <span className="notes-editor__title">
          Doktor Notu <span className="notes-editor__patient">— {patientName || '—'}</span>
        </span>
        <span className="notes-editor__status">
          {status && (
            <span
              className={`notes-editor__state notes-editor__state--${status.kind}`}
              title={'title' in status ? status.title : undefined}
            >
              {status.text}
            </span>
          )}
          <button
            type="button"
            className="btn btn-primary notes-editor__save"
            title="Kaydet (Ctrl+S)"
            disabled={!shown || !canSaveNow(state)}
            onClick={() => void session.manualSave()}
          >
            {state.saving ? 'Kaydediliyor...' : 'Kaydet'}
          </button>
        </span>
      </header>
      <div className="notes-editor__toolbar" role="toolbar" aria-label="Biçim">
        {TOOL_GROUPS.map((group) => (
          <span key={group[0].title} className="notes-editor__group">
            {group.map((t) => (
              <button
                key={t.title}
                type="button"
                title={t.title}
                aria-label={t.title}
                aria-pressed={t.mark ? marks.has(t.mark) : undefined}
                disabled={readOnly}
                onMouseDown={keepSelection}
                onClick={() => {
                  if (!area.current) return;
                  area.current.focus();
                  t.run(area.current);
                  setMarks(readMarks(area.current));
                }}
              >
                {t.label}
              </button>
            ))}
          </span>
        ))}
      </div>
      {shown && state.loadError !== null && (
        <div className="notes-editor__error" role="alert">
          <span>Not okunamadı: {state.loadError}. Not değiştirilmedi; okununcaya kadar düzenlenemez.</span>
          <button type="button" className="btn" onClick={() => void session.retry()}>
            Tekrar dene
          </button>
        </div>
      )}
      {unsavedFailure && (
        <div className="notes-editor__error" role="alert">
          <span>
            Not kaydedilemedi: {state.saveError}
            {/[.!?…]$/.test(state.saveError ?? '') ? ' ' : '. '}
            {state.retrying
              ? 'Yazdığınız metin bu pencerede duruyor; kaydedilene kadar yeniden denenecek.'
              : 'Yazdığınız metin bu pencerede duruyor.'}
          </span>
          {state.retrying && (
            <button type="button" className="btn" onClick={() => void session.retry()}>
              Tekrar dene
            </button>
          )}
          <button type="button" className="btn" onClick={() => void discard()}>
            Metni at
          </button>
        </div>
      )}
      {notice && (
        <div
          className={`notes-editor__notice${notice.kind === 'merged' && notice.overlapped ? ' notes-editor__notice--check' : ''}`}
          role="status"
        >
          <span>{noticeText(notice)}</span>
          {notice.kind === 'merged' && state.current === notice.merged && (
            <button type="button" className="btn" onClick={() => void session.keepOwn()}>
              Yalnız bu penceredekini tut
            </button>
          )}
          <button type="button" className="btn" onClick={() => session.dismissNotice()}>
            Tamam
          </button>
        </div>
      )}
      <div className="notes-editor__body">
        {shown && state.loaded && state.current === '' && (
          <div className="notes-editor__placeholder" aria-hidden="true">
            {NOTE_PLACEHOLDER}
          </div>
        )}
        <div
          ref={area}
          className="notes-editor__area"
          role="textbox"
          aria-multiline="true"
          aria-label={NOTE_PLACEHOLDER}
          aria-readonly={readOnly}
          contentEditable={!readOnly}
          suppressContentEditableWarning
          onInput={changed}
          onBlur={() => void session.flush()}
          onKeyDown={onKeyDown}
          onPaste={(e) => {
            e.preventDefault();
            exec('insertText', e.clipboardData.getData('text/plain'));
          }}
        />
      </div>
    </section>
  );
}
