// Four bars for a password's score, with its label and the first thing wrong with it.

import { passwordStrength } from './passwordStrength';

export function PasswordMeter({ password, email }: { password: string; email: string }) {
  if (!password) return null;
  const s = passwordStrength(password, email);
  return (
    <div className={`pw-meter pw-score-${s.score}`} aria-live="polite">
      <div className="pw-bars" aria-hidden="true">
        {[1, 2, 3, 4].map((n) => (
          <span key={n} className={n <= s.score ? 'on' : undefined} />
        ))}
      </div>
      <span className="pw-label">
        Parola gücü: {s.label}
        {s.issues[0] && <span className="pw-issue"> — {s.issues[0]}</span>}
      </span>
    </div>
  );
}
