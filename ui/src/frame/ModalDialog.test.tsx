import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { DIALOG_LEVEL, ModalDialog, useDialogLayer } from './ModalDialog';

afterEach(cleanup);

// Two stacked dialogs opened from a button; the inner one opens from inside the outer one.
function Stack({ innerEscape = true }: { innerEscape?: boolean }) {
  const [outer, setOuter] = useState(false);
  const [inner, setInner] = useState(false);
  return (
    <>
      <button onClick={() => setOuter(true)}>Aç</button>
      <ModalDialog open={outer} onClose={() => setOuter(false)} title="Dış">
        <input type="checkbox" aria-label="seçim" />
        <input aria-label="Ad" />
        <button onClick={() => setInner(true)}>İç aç</button>
        <ModalDialog open={inner} onClose={() => setInner(false)} title="İç" closeOnEscape={innerEscape}>
          <button>Bir</button>
          <button>İki</button>
        </ModalDialog>
      </ModalDialog>
    </>
  );
}

describe('ModalDialog', () => {
  it('focuses the first text field (not a check box), keeps Tab inside and gives the focus back on close', async () => {
    const user = userEvent.setup();
    render(<Stack />);
    const opener = screen.getByRole('button', { name: 'Aç' });
    await user.click(opener);
    expect(screen.getByRole('dialog', { name: 'Dış' })).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByLabelText('Ad'));
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'İç aç' }));
    await user.tab();
    expect(document.activeElement).toBe(screen.getByLabelText('seçim'));
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'İç aç' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('only the top-most dialog reacts to Escape; one marked so ignores it', async () => {
    const user = userEvent.setup();
    render(<Stack innerEscape={false} />);
    await user.click(screen.getByRole('button', { name: 'Aç' }));
    await user.click(screen.getByRole('button', { name: 'İç aç' }));
    const inner = screen.getByRole('dialog', { name: 'İç' });
    expect(document.activeElement).toBe(inner); // no text field: the box itself
    await user.keyboard('{Escape}');
    expect(screen.getAllByRole('dialog')).toHaveLength(2); // neither closed
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Bir' }));
    await user.tab();
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Bir' }));
  });

  it('Escape closes the inner dialog first, then the outer one, each giving the focus back', async () => {
    const user = userEvent.setup();
    render(<Stack />);
    await user.click(screen.getByRole('button', { name: 'Aç' }));
    const innerOpener = screen.getByRole('button', { name: 'İç aç' });
    await user.click(innerOpener);
    await user.keyboard('{Escape}');
    expect(screen.getAllByRole('dialog').map((d) => d.getAttribute('aria-labelledby') && d.textContent)).toHaveLength(
      1,
    );
    expect(document.activeElement).toBe(innerOpener);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a layer above the dialogs keeps the keyboard even from a dialog opened under it, and hands it on when it goes', async () => {
    const user = userEvent.setup();
    function Alarm() {
      const box = useRef<HTMLDivElement>(null);
      useDialogLayer(box, { level: DIALOG_LEVEL.alarm, closeOnEscape: false });
      return (
        <div ref={box} role="alertdialog" aria-label="Alarm" tabIndex={-1}>
          <button>Anlaşıldı</button>
        </div>
      );
    }
    function Page() {
      const [alarm, setAlarm] = useState(true);
      const [dialog, setDialog] = useState(false);
      return (
        <>
          <button onClick={() => setDialog(true)}>Sor</button>
          <button onClick={() => setAlarm(false)}>Bitir</button>
          {alarm && <Alarm />}
          <ModalDialog open={dialog} onClose={() => setDialog(false)} title="Soru">
            <input aria-label="Yanıt" />
          </ModalDialog>
        </>
      );
    }
    render(<Page />);
    const alarm = screen.getByRole('alertdialog', { name: 'Alarm' });
    expect(document.activeElement).toBe(alarm);
    fireEvent.click(screen.getByRole('button', { name: 'Sor' })); // opened by something else while the alarm shows
    expect(screen.getByRole('dialog', { name: 'Soru' })).toBeTruthy();
    expect(document.activeElement).toBe(alarm);
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Anlaşıldı' }));
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog', { name: 'Soru' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Bitir' }));
    expect(document.activeElement).toBe(screen.getByLabelText('Yanıt'));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a click on the dimmed area closes unless marked not to; a click inside never does', async () => {
    const user = userEvent.setup();
    function One({ outside }: { outside: boolean }) {
      const [open, setOpen] = useState(true);
      return (
        <ModalDialog open={open} onClose={() => setOpen(false)} ariaLabel="Soru" closeOnOutsideClick={outside}>
          <p>içerik</p>
        </ModalDialog>
      );
    }
    const { unmount } = render(<One outside={false} />);
    await user.click(document.querySelector('.modal-backdrop')!);
    expect(screen.getByRole('dialog', { name: 'Soru' })).toBeTruthy();
    unmount();
    render(<One outside />);
    await user.click(screen.getByText('içerik'));
    expect(screen.getByRole('dialog', { name: 'Soru' })).toBeTruthy();
    await user.click(document.querySelector('.modal-backdrop')!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
