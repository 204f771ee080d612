import { useEffect, useState } from 'react';
import { describe, expect, it } from 'vitest';
import { usePendingPart } from '../../core/completion';
import { renderOffscreen } from './offscreen';
import { PRINTABLE_ROOT_CLASS } from './PrintableReport';

// A part that tells only the completion tracker it is not drawn yet (a record read afterwards, as the patient
// header is): nothing on the page is marked busy meanwhile.
function ReadAfterwards({ ms }: { ms: number }) {
  const [record, setRecord] = useState<string | null>(null);
  usePendingPart(record === null);
  useEffect(() => {
    const t = setTimeout(() => setRecord('Oda 12, Yatak B'), ms);
    return () => clearTimeout(t);
  }, [ms]);
  return <p className="header">{record ?? ''}</p>;
}

describe('off-screen copy', () => {
  it('waits for a part that is pending through the tracker alone', async () => {
    const root = await renderOffscreen(
      <div className={PRINTABLE_ROOT_CLASS}>
        <ReadAfterwards ms={300} />
      </div>,
    );
    expect(root.querySelector('[aria-busy]')).toBeNull();
    expect(root.querySelector('.header')?.textContent).toBe('Oda 12, Yatak B');
  });
});
