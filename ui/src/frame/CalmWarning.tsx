// The page's calm warning: something does not work as the user counts on (the computer may sleep, a sound does not
// play), said plainly in a tinted line with a warning mark; not an error, nothing to close.

import type { ReactNode } from 'react';
import { Icon } from './icons';

export function CalmWarning({ children, title }: { children: ReactNode; title?: string }) {
  return (
    <p className="calm-warning" role="status" title={title}>
      <Icon name="warning" size={16} className="warning-mark" />
      <span>{children}</span>
    </p>
  );
}
