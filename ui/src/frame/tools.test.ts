// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { menuSections, toolRegistry, toolVisible, type Tool } from './tools';
import { screenTitle } from './navigation';

describe('toolVisible', () => {
  it.each([
    ['automations', [], true],
    ['automations', ['hematoloji-vizit'], true],
    ['automations', ['yogun-bakim-vizit'], true],
    ['automations', ['hematoloji-vizit', 'yogun-bakim-vizit'], false],
    ['automations', ['hematoloji', 'yogun-bakim-vizit'], false], // "hematoloji-vizit" begins with "hematoloji-"
    ['automations', ['automations'], false],
    ['automations', ['automation'], true], // a prefix without the dash hides nothing
    ['consultation-alarm', ['consultation'], false],
    ['consultation-alarm', ['consultation-alarm-x'], true],
    ['marketplace', ['hematoloji-vizit', 'yogun-bakim-vizit'], true],
  ])('%s with hidden %o: %s', (id, hidden, visible) => {
    expect(toolVisible(id, hidden)).toBe(visible);
  });
});

describe('menu sections', () => {
  it('puts the three built-in tools under "İş Akışları" in registry order', () => {
    expect(menuSections(toolRegistry).map((s) => [s.title, s.tools.map((t) => t.id)])).toEqual([
      ['İş Akışları', ['automations', 'consultation-alarm', 'marketplace']],
    ]);
  });

  it('groups monitoring tools without a group as services and lists a developer section only when needed', () => {
    const tool = (id: string, kind: Tool['kind'], group?: Tool['group']): Tool => ({
      ...toolRegistry[0],
      id,
      kind,
      group,
    });
    const sections = menuSections([tool('watch', 'monitoring'), tool('dev-lab', 'snapshot'), tool('run', 'snapshot')]);
    expect(sections.map((s) => [s.id, s.collapsible, s.tools.map((t) => t.id)])).toEqual([
      ['section:services', false, ['watch']],
      ['section:workflows', true, ['run']],
      ['section:dev', true, ['dev-lab']],
    ]);
  });
});

describe('screen titles', () => {
  it.each([
    ['home', 'Anasayfa'],
    ['library', 'Kütüphane'],
    ['settings', 'Ayarlar'],
    ['help', 'Yardım'],
    ['section:workflows', 'İş Akışları'],
    ['item:abc', 'Araç detayı'],
    ['consultation-alarm', 'Konsültasyon Bildirimi'],
    ['constructor', 'Helvo'],
    ['whatever', 'Helvo'],
  ])('%s → %s', (id, title) => {
    expect(screenTitle(id)).toBe(title);
  });
});
