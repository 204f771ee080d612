import { beforeEach, describe, expect, it } from 'vitest';
import { applyStoredTheme, setTheme } from './theme';

beforeEach(() => localStorage.clear());

describe('themes', () => {
  it.each([
    [null, 'light'],
    ['dark', 'dark'],
    ['high-contrast', 'high-contrast'],
    ['reading', 'reading'],
    ['sepia', 'light'],
    ['', 'light'],
  ])('stored %s is drawn as %s', (stored, drawn) => {
    if (stored !== null) localStorage.setItem('helvo:theme', stored);
    expect(applyStoredTheme()).toBe(drawn);
    expect(document.documentElement.getAttribute('data-theme')).toBe(drawn);
  });

  it('setTheme applies and stores the id', () => {
    setTheme('reading');
    expect(document.documentElement.getAttribute('data-theme')).toBe('reading');
    expect(localStorage.getItem('helvo:theme')).toBe('reading');
  });
});
