// The comparison of a run against its test data, when the run has one; nothing otherwise.

import { useEffect, useState } from 'react';
import { invokeCommand } from '../../core/invokeCommand';
import { failureText, readVerification, verdictOf, type Verification } from './verification';

export function VerificationBanner({ runId }: { runId: string }) {
  const [result, setResult] = useState<Verification | null>(null);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    let live = true;
    setResult(null);
    invokeCommand('verification_read', { runId }).then(
      (raw) => live && setResult(readVerification(raw)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [runId]);
  if (!result) return null;
  const good = result.failed === 0;
  return (
    <section className={`report-verify report-verify--${good ? 'good' : 'warn'}`} aria-label="Doğrulama">
      <div className="report-verify-head">
        <strong>{result.summary}</strong>
        <span className="muted">Mock veriyle karşılaştırma</span>
        {result.failures.length > 0 && (
          <button type="button" className="btn btn-small" aria-expanded={open} onClick={() => setOpen(!open)}>
            {open ? 'Gizle' : `Detay (${result.failures.length})`}
          </button>
        )}
      </div>
      {open && (
        <ul className="report-verify-list">
          {result.failures.map((f, i) => {
            const v = verdictOf(f.verdict);
            return (
              <li key={i}>
                <span className={`report-verdict report-verdict--${v.tone}`}>{v.label}</span> {failureText(f)}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
