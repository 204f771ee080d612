import { describe, expect, it } from 'vitest';
import { areaText, caretAfter, caretIn, placeCaret } from './caret';

describe('caretAfter', () => {
  // `|` marks the caret before and where it must stand after.
  it.each([
    ['text added after the caret', 'Hasta sabah|', 'Hasta sabah|Gece: ateş yok.'],
    ['text added before the caret', 'Plan: devam|', 'Gece: ateş yok.Plan: devam|'],
    ['text added on both sides', 'A|B', 'xA|By'],
    ['caret at the start, text added there', '|Plan', 'Gece.|Plan'],
    ['caret in the middle of its line, lines added around it', 'Pl|an', 'önce Pl|an sonra'],
    ['the caret inside a part the other window rewrote', 'ateş y|ok', 'ateş 38,2|'],
    ['a word that stands twice: the one nearest', 'Plan|. Gece. Plan.', 'Yeni. Plan|. Gece. Plan.'],
    ['text removed after the caret', 'Plan|eski satır', 'Plan|'],
    ['text removed before the caret', 'eski satırPlan|', 'Plan|'],
    ['nothing changed', 'Pl|an', 'Pl|an'],
  ])('%s', (_what, before, after) => {
    const at = before.indexOf('|');
    expect(caretAfter(before.replace('|', ''), after.replace('|', ''), at)).toBe(after.indexOf('|'));
  });
});

describe('the caret in the area', () => {
  it('is read and put back by text position, a line break counted as one', () => {
    const area = document.createElement('div');
    area.contentEditable = 'true';
    area.tabIndex = 0;
    document.body.append(area);
    area.innerHTML = '<p>Hasta <strong>sabah</strong></p><p><br></p><p>Gece</p>';
    expect(areaText(area)).toBe('Hasta sabah\nGece');
    area.focus();
    for (const at of [0, 3, 6, 11, 12, 14, 16]) {
      placeCaret(area, at);
      expect(caretIn(area)).toBe(at);
    }
    placeCaret(area, 99);
    expect(caretIn(area)).toBe(16);
    area.blur();
    expect(caretIn(area)).toBeNull();
    area.remove();
  });
});
