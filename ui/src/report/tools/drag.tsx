// A drag handle that moves a guide line with the mouse (at most once per display frame) and reports the final
// position on release; the pane itself changes size only then, so a long report is laid out once per drag.

import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';

export function DragHandle(props: {
  title: string;
  className: string;
  onRelease: (clientX: number, handle: HTMLElement) => void;
}) {
  const [guide, setGuide] = useState<number | null>(null);
  const frame = useRef(0);
  const cleanup = useRef<(() => void) | null>(null);
  useEffect(() => () => cleanup.current?.(), []);

  const start = (e: ReactMouseEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const handle = e.currentTarget;
    let x = e.clientX;
    setGuide(x);
    const move = (ev: MouseEvent) => {
      x = ev.clientX;
      if (frame.current) return;
      frame.current = requestAnimationFrame(() => {
        frame.current = 0;
        setGuide(x);
      });
    };
    const end = (ev: MouseEvent) => {
      stop();
      setGuide(null);
      props.onRelease(ev.clientX, handle);
    };
    const stop = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', end);
      if (frame.current) cancelAnimationFrame(frame.current);
      frame.current = 0;
      cleanup.current = null;
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', end);
    cleanup.current = stop;
  };

  return (
    <>
      <div
        className={props.className}
        title={props.title}
        role="separator"
        aria-orientation="vertical"
        onMouseDown={start}
      />
      {guide !== null && <div className="report-drag-guide" style={{ left: guide }} aria-hidden="true" />}
    </>
  );
}
