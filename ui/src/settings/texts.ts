// Small rules of the settings screen kept apart from the components: dates in Turkish short form, the workplace
// line, and the checks of the settings password form.

import type { Workplace } from '../account/accountStore';
import type { WorkplaceList } from '../account/WorkplacePicker';

const two = (n: number) => String(n).padStart(2, '0');

function parsed(text: string | null | undefined): Date | null {
  if (!text) return null;
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
}

// "14.12.2026"; null when the text is no date.
export function shortDate(text: string | null | undefined): string | null {
  const d = parsed(text);
  return d ? `${two(d.getDate())}.${two(d.getMonth() + 1)}.${d.getFullYear()}` : null;
}

// "14.12.2026 18:05"; null when the text is no date.
export function shortDateTime(text: string | null | undefined): string | null {
  const d = parsed(text);
  return d ? `${shortDate(text)} ${two(d.getHours())}:${two(d.getMinutes())}` : null;
}

const RETIRED = ' (kullanım dışı)';

// The workplace as the account tab shows it. Without loaded lists the ids stand for the names; an id the loaded
// lists no longer hold is marked as out of use.
export function workplaceLine(workplace: Workplace | null | undefined, list: WorkplaceList | null): string {
  if (!workplace?.orgId) return 'Birim seçilmedi.';
  const orgName = list
    ? (list.orgs.find((o) => o.id === workplace.orgId)?.name ?? `${workplace.orgId}${RETIRED}`)
    : workplace.orgId;
  if (!workplace.unitId) return `${orgName} · birim seçilmedi`;
  const unitName = list
    ? (list.units.find((u) => u.id === workplace.unitId)?.name ?? `${workplace.unitId}${RETIRED}`)
    : workplace.unitId;
  return `${orgName} · ${unitName}`;
}

export const PASSWORD_MIN = 8;

// The settings form checks only the length (the service applies its own rule); the order of the checks is fixed.
export function settingsPasswordProblem(current: string, next: string, nextAgain: string): string | null {
  if ([...next].length < PASSWORD_MIN) return 'Yeni parola en az 8 karakter olmalı.';
  if (next !== nextAgain) return 'Yeni parola ile tekrarı eşleşmiyor.';
  if (next === current) return 'Yeni parola eskisinden farklı olmalı.';
  return null;
}
