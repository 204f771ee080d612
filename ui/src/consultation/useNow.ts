// The clock a part that stays up reads its times from: read afresh whenever `data` changes, then every `everyMs`
// while `running`.

import { useEffect, useState } from 'react';

export function useNow(everyMs: number, running: boolean, data: unknown): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running) return;
    setNow(Date.now());
    const t = setInterval(() => setNow(Date.now()), everyMs);
    return () => clearInterval(t);
  }, [everyMs, running, data]);
  return now;
}
