// The one dialog behaviour of the page: dialogs stack and only the top-most reacts to the keyboard; Escape and a
// click on the dimmed area close it unless told not to; the focus moves into the box, stays inside it on Tab, and
// returns where it was when the dialog closes. `useDialogLayer` gives the same behaviour to a box drawn by its own
// component (the alarm overlay), which joins the stack on a higher level: it stays the top-most while it shows, so
// a dialog beneath (or one opened while it shows) never takes the keyboard from it.

import { useEffect, useId, useRef, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';

export type DialogSize = 'sm' | 'md' | 'lg' | 'xl' | '2xl' | 'bare';

export interface ModalDialogProps {
  open: boolean;
  onClose: () => void;
  title?: string;
  ariaLabel?: string;
  size?: DialogSize;
  closeOnEscape?: boolean;
  closeOnOutsideClick?: boolean;
  children: ReactNode;
  footer?: ReactNode;
  // A heading of the dialog's own (with its close button), kept above the scrolling body as the title is.
  head?: ReactNode;
}

// The dialog levels: ordinary dialogs, and the alarm overlay above them all.
export const DIALOG_LEVEL = { dialog: 0, alarm: 1 } as const;

interface Layer {
  id: number;
  level: number;
  box: HTMLElement;
}

// Open layers in the order they opened; the top-most is the last of the highest level.
const stack: Layer[] = [];
let nextId = 1;

function topLayer(): Layer | undefined {
  let top: Layer | undefined;
  for (const layer of stack) if (!top || layer.level >= top.level) top = layer;
  return top;
}

const NOT_TEXT = new Set([
  'checkbox',
  'radio',
  'button',
  'submit',
  'reset',
  'hidden',
  'range',
  'color',
  'file',
  'image',
]);
const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function firstTextField(box: HTMLElement): HTMLElement | null {
  for (const el of box.querySelectorAll<HTMLElement>('input, textarea')) {
    if ((el as HTMLInputElement).disabled) continue;
    if (el instanceof HTMLInputElement && NOT_TEXT.has(el.type)) continue;
    return el;
  }
  return null;
}

export function focusableIn(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => !el.hasAttribute('inert'));
}

function focusInto(box: HTMLElement): void {
  (firstTextField(box) ?? box).focus();
}

export interface DialogLayerOptions {
  level?: number;
  closeOnEscape?: boolean;
  onClose?: () => void;
}

// Joins the dialog stack while the calling component is mounted: the box (focusable, tabIndex -1) takes the focus
// when it is the top-most, Tab and Shift+Tab cycle through its focusable elements, Escape closes it when allowed,
// and when it leaves the focus goes back where it was (or into the dialog that is now the top-most).
export function useDialogLayer(boxRef: RefObject<HTMLElement | null>, options: DialogLayerOptions = {}): void {
  const { level = DIALOG_LEVEL.dialog, closeOnEscape = true } = options;
  const closeRef = useRef(options.onClose);
  closeRef.current = options.onClose;

  useEffect(() => {
    const box = boxRef.current!;
    const layer: Layer = { id: nextId++, level, box };
    stack.push(layer);
    const before = document.activeElement as HTMLElement | null;
    if (topLayer() === layer) focusInto(box);

    const onKey = (e: KeyboardEvent) => {
      if (topLayer() !== layer) return;
      if (e.key === 'Escape') {
        if (!closeOnEscape || !closeRef.current) return;
        e.preventDefault();
        e.stopPropagation();
        closeRef.current();
        return;
      }
      if (e.key !== 'Tab') return;
      const items = focusableIn(box);
      if (items.length === 0) {
        e.preventDefault();
        box.focus();
        return;
      }
      const at = items.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey
        ? at <= 0
          ? items.length - 1
          : at - 1
        : at === -1 || at === items.length - 1
          ? 0
          : at + 1;
      e.preventDefault();
      items[next].focus();
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      const wasTop = topLayer() === layer;
      const at = stack.indexOf(layer);
      if (at >= 0) stack.splice(at, 1);
      if (!wasTop) return; // a dialog beneath the top-most leaves the focus where it is
      const now = topLayer();
      if (before && before.isConnected && (!now || now.box.contains(before))) before.focus();
      else if (now) focusInto(now.box);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one focus trap per mount: a re-run would move the focus
  }, []);
}

export function ModalDialog(props: ModalDialogProps) {
  if (!props.open) return null;
  return <OpenDialog {...props} />;
}

function OpenDialog({
  onClose,
  title,
  ariaLabel,
  size = 'md',
  closeOnEscape = true,
  closeOnOutsideClick = true,
  children,
  footer,
  head,
}: ModalDialogProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useDialogLayer(boxRef, { closeOnEscape, onClose });

  return createPortal(
    <div
      className="modal-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && closeOnOutsideClick) onClose();
      }}
    >
      <div
        ref={boxRef}
        className={`modal-box modal-${size}`}
        role="dialog"
        aria-modal="true"
        aria-label={title ? undefined : ariaLabel}
        aria-labelledby={title ? titleId : undefined}
        tabIndex={-1}
      >
        {title && (
          <h2 className="modal-title" id={titleId}>
            {title}
          </h2>
        )}
        {head}
        <div className="modal-body">{children}</div>
        {footer && <div className="modal-footer">{footer}</div>}
      </div>
    </div>,
    document.body,
  );
}

// A yes/no question drawn by the page itself (not the window's dialog).
export function ConfirmDialog(props: {
  open: boolean;
  message: string;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  return (
    <ModalDialog
      open={props.open}
      onClose={props.onCancel}
      ariaLabel={props.message}
      size="sm"
      footer={
        <>
          <button type="button" className="btn btn-quiet" onClick={props.onCancel}>
            Vazgeç
          </button>
          <button type="button" className="btn btn-primary" onClick={props.onConfirm}>
            {props.confirmLabel}
          </button>
        </>
      }
    >
      <p>{props.message}</p>
    </ModalDialog>
  );
}
