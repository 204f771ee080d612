// Dates as the report records write them: "YYYY-MM-DD" (optionally "T" or a space and HH:MM) or "D.M.YYYY"
// (optionally a space and H:MM).

import { MONTHS } from '../dates';

export interface DayParts {
  year: number;
  month: number;
  day: number;
}

function valid(year: number, month: number, day: number): DayParts | null {
  if (month < 1 || month > 12 || day < 1) return null;
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= days ? { year, month, day } : null;
}

export function parseDay(text: string): DayParts | null {
  const s = text.trim();
  let m = s.match(/^(\d{4})-(\d{2})-(\d{2})(?:[T ]\d{1,2}:\d{2}.*)?$/);
  if (m) return valid(Number(m[1]), Number(m[2]), Number(m[3]));
  m = s.match(/^(\d{1,2})\.(\d{1,2})\.(\d{4})(?: \d{1,2}:\d{2}.*)?$/);
  if (m) return valid(Number(m[3]), Number(m[2]), Number(m[1]));
  return null;
}

const two = (n: number) => String(n).padStart(2, '0');

export function numericDate(d: DayParts, separator = '.'): string {
  return `${two(d.day)}${separator}${two(d.month)}${separator}${d.year}`;
}

export function longDate(d: DayParts, twoDigitDay = false): string {
  return `${twoDigitDay ? two(d.day) : d.day} ${MONTHS[d.month - 1]} ${d.year}`;
}

// Today's date and time in Turkish form: "14.12.2026 17:46".
export function dateTimeNowText(now: Date): string {
  return `${two(now.getDate())}.${two(now.getMonth() + 1)}.${now.getFullYear()} ${two(now.getHours())}:${two(now.getMinutes())}`;
}
