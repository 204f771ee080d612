/// <reference types="node" />
import { createHash } from 'node:crypto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { exportBaseName, exportFileName, notesBackupPath, withExtension } from './naming';
import { buildNotesBackup } from './notesBackup';
import { noteToExportHtml } from './noteHtml';
import { installMockHost } from '../../host/mock';
import { noteToStored } from '../notes/markdown';
import { setNoteOwner } from '../notes/openNotes';
import {
  commandDeps,
  exportReport,
  TEXT_BACKUP_EXISTS,
  TEXT_EXISTS,
  type ExportDeps,
  type ExportRequest,
} from './exportReport';
import { buildExportDocument } from './document';
import { hunspellAnswer, lexiconFor } from '../testdata/hunspell';
import { identityMatcher } from './anonymize';
import type { ExportPatient } from './types';

describe('export file names', () => {
  it.each([
    ['rapor-visit-2026-03-01', 'run', false, 'rapor-visit-2026-03-01.html'],
    ['rapor-visit-2026-03-01', 'run', true, 'rapor-visit-2026-03-01-anonim.html'],
    [null, '20260301T080000-abcdef-123456', false, 'rapor-20260301T080000-abc.html'],
    ['', 'kısa', true, 'rapor-kısa-anonim.html'],
  ])('%s / %s / anonim %s → %s', (name, runId, anonymize, file) => {
    expect(exportFileName(exportBaseName(name, runId), anonymize)).toBe(file);
  });

  it.each([
    ['/d/rapor.html', '/d/rapor.html', false],
    ['/d/rapor.HTML', '/d/rapor.HTML', false],
    ['/d/rapor', '/d/rapor.html', true],
    ['/d/rapor.htm', '/d/rapor.htm.html', true],
  ])('extension of %s', (chosen, path, appended) => {
    expect(withExtension(chosen, 'html')).toEqual({ path, appended });
  });

  it.each([
    ['/d/rapor.html', '/d/rapor-notlar.md'],
    ['/d/rapor.v2.html', '/d/rapor.v2-notlar.md'],
    ['/d/.rapor', '/d/.rapor-notlar.md'],
    ['/d.x/rapor', '/d.x/rapor-notlar.md'],
    ['C:\\Users\\a.b\\rapor.html', 'C:\\Users\\a.b\\rapor-notlar.md'],
  ])('backup beside %s is %s', (path, backup) => {
    expect(notesBackupPath(path)).toBe(backup);
  });
});

const NOW = new Date(2026, 2, 1, 9, 5);

const p = (id: string, meta: Record<string, unknown>, unit?: { id: string; name: string }): ExportPatient => ({
  id,
  meta,
  unit: unit ?? null,
});

const DAH = { id: 'u1', name: 'Dahiliye (3. Kat)' };
const KRD = { id: 'u2', name: 'Kardiyoloji' };

describe('notes backup', () => {
  it('lists every patient with a note at level two when the report has one unit', () => {
    const text = buildNotesBackup({
      title: 'rapor-x',
      patients: [
        p('P1', { ad: 'Ayşe Kaya', oda: '2', yatak: 'A' }, DAH),
        p('P2', { ad: 'Ali' }, DAH),
        p('P3', { oda: '5' }),
      ],
      notes: { P1: '  **Hb** düştü \n', P2: '   ', P3: 'not' },
      anonymize: false,
      now: NOW,
    });
    expect(text).toBe(
      [
        '# Helvo Doktor Notları — rapor-x',
        'Üretildi: 01.03.2026 09:05',
        '',
        '',
        '## Ayşe Kaya (2/A)',
        '',
        '**Hb** düştü',
        '',
        '---',
        '',
        '## P3 (5)',
        '',
        'not',
        '',
        '---',
      ].join('\n'),
    );
  });

  it('groups by unit in order of appearance, the unassigned last, and masks when anonymising', () => {
    const patients = [
      p('P1', { ad: 'Ayşe Kaya', tc: '12345678901' }, KRD),
      p('P2', { ad: 'Veli Er' }, DAH),
      p('P3', { ad: 'Can Demir' }),
      p('P4', { ad: 'Nur Ak' }, KRD),
    ];
    const text = buildNotesBackup({
      title: 'r',
      patients,
      notes: { P1: 'AYŞE KAYA, TC 12345678901', P3: 'Can Demir aradı', P4: 'x' },
      anonymize: true,
      now: NOW,
    });
    expect(text.split('\n').filter((l) => l.startsWith('#') || l.startsWith('>'))).toEqual([
      '# Helvo Doktor Notları — r',
      '> Anonimleştirilmiş — hasta kimlik bilgileri maskeli.',
      '## Kardiyoloji',
      '### Anonim Hasta',
      '### Anonim Hasta',
      '## Birim atanmamış',
      '### Anonim Hasta',
    ]);
    expect(text).toContain('Anonim Hasta, TC ***********');
    expect(text).toContain('Anonim Hasta aradı');
    expect(text).not.toMatch(/Kaya|Demir|12345678901|P1|P3/);
  });

  it('writes one mask for a patient whose name shares a word with the mask, and masks no mask again', () => {
    // "Hasta", "Kader" and "Usta" are words of the language, capitalised inside the heading as a name is
    const patients = [
      p('P1', { ad: 'Kader Usta', oda: '4', yatak: '1' }),
      p('P2', { ad: 'Okunamayan Hasta', oda: '5', yatak: '1' }),
      p('P3', { oda: '5', yatak: '2' }),
    ];
    const text = buildNotesBackup({
      title: 'r',
      patients,
      notes: { P1: 'Kader Usta aradı', P2: 'Okunamayan Hasta taburcu', P3: "Anonim Hasta'nın kültürü; Hasta Kader" },
      anonymize: true,
      now: NOW,
      matcher: identityMatcher(patients, lexiconFor(patients)),
    });
    expect(
      text
        .split('\n')
        .filter((l) => /^## |\w/.test(l))
        .slice(3),
    ).toEqual([
      '## Anonim Hasta (4/1)',
      'Anonim Hasta aradı',
      '## Anonim Hasta (5/1)',
      'Anonim Hasta taburcu',
      '## Anonim Hasta (5/2)',
      "Anonim Hasta'nın kültürü; Hasta Anonim Hasta",
    ]);
  });

  it("writes the heading's mask once when a patient's own name holds a word of the mask", () => {
    const text = buildNotesBackup({
      title: 'r',
      patients: [p('P1', { ad: 'Okunamayan Hasta', oda: '5', yatak: '1' }), p('P2', { ad: 'Anonim Er' })],
      notes: { P1: 'Hasta kan kültürü', P2: 'Okunamayan Hasta aradı' },
      anonymize: true,
      now: NOW,
    });
    expect(text.split('\n').filter((l) => l.startsWith('##'))).toEqual(['## Anonim Hasta (5/1)', '## Anonim Hasta']);
    expect(text).toContain('Anonim Hasta aradı');
  });
});

describe('notes backup as read', () => {
  // a note as the editor stores it: escaped marks, a path with backslashes, both kinds of list, a quote, emphasis
  const NOTE = [
    '# Plan',
    '- Doz 2\\*3\\*4, yol \\\\\\\\sunucu\\\\arşiv\\_eski',
    '  - *Ayşe* **Kaya** kontrol',
    '',
    '1. Ayşe',
    "2. Kaya aradı; Kaya'nın oğlu geldi",
    '',
    '> `C:\\x` ~~iptal~~ __önemli__',
  ].join('\n');
  const write = (anonymize: boolean) =>
    buildNotesBackup({
      title: 't',
      patients: [p('P1', { ad: 'Ayşe Kaya' })],
      notes: { P1: NOTE },
      anonymize,
      now: NOW,
    })
      .split('\n')
      .slice(anonymize ? 7 : 6, -2);

  it("writes each note as the clinician reads it, without the editor's escapes", () => {
    expect(write(false)).toEqual([
      '# Plan',
      '- Doz 2*3*4, yol \\\\sunucu\\arşiv_eski',
      '  - *Ayşe* **Kaya** kontrol',
      '',
      '1. Ayşe',
      "2. Kaya aradı; Kaya'nın oğlu geldi",
      '',
      '> `C:\\x` ~~iptal~~ __önemli__',
    ]);
  });

  it('masks only text: marks stay whole, a name across list items leaves each item readable', () => {
    expect(write(true)).toEqual([
      '# Plan',
      '- Doz 2*3*4, yol \\\\sunucu\\arşiv_eski',
      '  - *Anonim Hasta* kontrol',
      '',
      '1. Anonim Hasta',
      "2. Anonim Hasta aradı; Anonim Hasta'nın oğlu geldi",
      '',
      '> `C:\\x` ~~iptal~~ __önemli__',
    ]);
  });

  it('keeps markup a note holds from becoming markup in a Markdown viewer: code stays code, a tag is escaped', () => {
    const note = [
      'Kod: `<img src=x onerror=alert(1)>` ve `Kaya`',
      'Düz: <img src=x onerror=alert(2)> <script>x()</script> <!-- y --> a<b 3 <5 mg',
    ].join('\n');
    for (const anonymize of [false, true]) {
      const text = buildNotesBackup({
        title: 't',
        patients: [p('P1', { ad: 'Ayşe Kaya' })],
        notes: { P1: note },
        anonymize,
        now: NOW,
      });
      expect(text).toContain('`<img src=x onerror=alert(1)>`');
      expect(text).toContain(anonymize ? '`Anonim Hasta`' : '`Kaya`');
      expect(text).toContain('Düz: \\<img src=x onerror=alert(2)> \\<script>x()\\</script> \\<!-- y --> a\\<b 3 <5 mg');
      // outside the code spans no "<" opens a tag
      expect(text.replace(/`[^`]*`/g, '')).not.toMatch(/(?<!\\)<[a-z/!?]/i);
    }
  });
});

describe('note in the exported page', () => {
  it.each([
    ['# Başlık\n## Alt', '<h2 class="notes-h">Başlık</h2><h3 class="notes-h">Alt</h3>'],
    ['- a\n* b\n\n1. c', '<ul><li>a</li><li>b</li></ul><ol><li>c</li></ol>'],
    ['**k** *e* <b>', '<p><strong>k</strong> <em>e</em> &lt;b&gt;</p>'],
  ])('%j', (md, html) => {
    expect(noteToExportHtml(md)).toBe(html);
  });
});

describe('export document', () => {
  it('is one page with the escaped title, the styles, and the one script its policy allows by hash', () => {
    const html = buildExportDocument({
      title: 'rapor <b>&',
      printableHtml: '<div class="printable-root">X</div>',
      themeCss: ':root {\n  --bg: #fff;\n}',
      pageCss: '.a { color: red; } </style><script>alert(1)</script>',
    });
    expect(html.startsWith('<!doctype html>\n<html lang="tr">')).toBe(true);
    expect(html).toContain('<title>rapor &lt;b&gt;&amp;</title>');
    expect(html).toContain('<meta name="viewport" content="width=device-width, initial-scale=1">');
    expect(html).toContain(
      '/* Aktif tema renkleri — body/html dahil her element çözebilsin */\n:root {\n  --bg: #fff;\n}',
    );
    // A style text can never close its element early and bring in a script of its own.
    const doc = new DOMParser().parseFromString(html, 'text/html');
    expect(doc.querySelectorAll('style')).toHaveLength(1);
    expect(doc.querySelectorAll('script')).toHaveLength(1);
    expect(doc.body.firstElementChild?.className).toBe('printable-root');
    // The policy names the hash of the script exactly as the file holds it, and nothing else may run.
    const policy = doc.querySelector('meta[http-equiv="Content-Security-Policy"]')!.getAttribute('content')!;
    const script = doc.querySelector('script')!.textContent!;
    expect(html).toContain(`<script>${script}</script>`);
    const hash = createHash('sha256').update(script, 'utf8').digest('base64');
    expect(policy).toBe(
      `default-src 'none'; style-src 'unsafe-inline'; script-src 'sha256-${hash}'; img-src data:; base-uri 'none'; form-action 'none'`,
    );
  });
});

// ---- the export steps

function fakeDeps(over: Partial<ExportDeps> = {}) {
  const files = new Map<string, string>();
  const log: string[] = [];
  const deps: ExportDeps = {
    downloadsDir: async () => '/home/h/İndirilenler',
    saveDialog: async (o) => {
      log.push(`dialog ${o.defaultPath} ${JSON.stringify(o.filters)}`);
      return o.defaultPath;
    },
    fileExists: async (path) => {
      log.push(`exists ${path}`);
      return files.has(path);
    },
    noteRead: async (id) => ({ P1: 'birinci not', P2: '  ', P3: null })[id] ?? null,
    writeText: async (path, content) => {
      log.push(`write ${path}`);
      files.set(path, content);
    },
    openPath: async (path) => void log.push(`open ${path}`),
    makeDocument: async ({ notes, title }) => `<html>${title} ${Object.keys(notes).join(',')}</html>`,
    now: () => NOW,
    ...over,
  };
  return { deps, files, log };
}

const request = (over: Partial<ExportRequest> = {}): ExportRequest => ({
  runId: 'run-1',
  defaultName: 'rapor-visit-2026-03-01',
  runMeta: null,
  reportDate: '2026-03-01',
  patients: [p('P1', { ad: 'Ayşe' }), p('P2', {}), p('P3', {})],
  anonymize: true,
  includeNotes: true,
  layout: 'classic',
  ...over,
});

describe('exportReport', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it('opens the dialog in Downloads, writes the page and the backup, then opens the page', async () => {
    const { deps, files, log } = fakeDeps();
    const out = await exportReport(request(), deps);
    const page = '/home/h/İndirilenler/rapor-visit-2026-03-01-anonim.html';
    const backup = '/home/h/İndirilenler/rapor-visit-2026-03-01-anonim-notlar.md';
    expect(out).toEqual({ kind: 'written', path: page, backupPath: backup });
    expect(log).toEqual([
      `dialog ${page} [{"name":"HTML sayfası","extensions":["html"]}]`,
      `exists ${backup}`,
      `write ${page}`,
      `write ${backup}`,
      `open ${page}`,
    ]);
    expect(files.get(page)).toBe('<html>rapor-visit-2026-03-01 P1</html>');
    expect(files.get(backup)).toContain('## Anonim Hasta\n\nbirinci not');
  });

  it('says how far it has come, and stops before writing when cancelled', async () => {
    const seen: string[] = [];
    const { deps, log } = fakeDeps({ saveDialog: async () => '/d/r.html' });
    const done = await exportReport(request(), deps, {
      onProgress: (p) => seen.push(`${p.phase} ${p.done}/${p.total}`),
    });
    expect(done.kind).toBe('written');
    expect(seen).toEqual(['identities 0/0', 'notes 0/3', 'notes 1/3', 'notes 2/3', 'notes 3/3', 'write 0/0']);

    const controller = new AbortController();
    const stopped = fakeDeps({
      saveDialog: async () => '/d/r.html',
      makeDocument: async ({ signal }) => {
        controller.abort();
        // a document maker that does not look at the signal itself still writes nothing
        expect(signal?.aborted).toBe(true);
        return '<html></html>';
      },
    });
    expect(await exportReport(request(), stopped.deps, { signal: controller.signal })).toEqual({ kind: 'cancelled' });
    expect(stopped.log.filter((l) => !l.startsWith('exists'))).toEqual([]);
    expect(log.filter((l) => l.startsWith('write'))).toHaveLength(2);
  });

  it("reads a ward's identities in steps, once for the name, the page and the backup, and stops there when cancelled", async () => {
    const ward = Array.from({ length: 40 }, (_, i) =>
      p(`P${i + 1}`, { ad: `Ayşe Kaya${String.fromCharCode(97 + (i % 26))}` }),
    );
    ward[0] = p('P1', { ad: 'Zeynep Korkmaz' });
    let t = 0;
    let turns = 0;
    const seen: unknown[] = [];
    const { deps, files } = fakeDeps({
      saveDialog: async () => '/d/r.html',
      between: async () => void turns++,
      clock: () => (t += 60),
      makeDocument: async ({ matcher, title }) => (seen.push(matcher), `<html>${title}</html>`),
    });
    const out = await exportReport(request({ patients: ward, defaultName: 'rapor Zeynep Korkmaz' }), deps);
    expect(out).toMatchObject({ kind: 'written', path: '/d/r.html' });
    // each patient in a step of its own on this clock
    expect(turns).toBeGreaterThanOrEqual(39);
    expect(seen).toHaveLength(1);
    expect(seen[0]).toBeTruthy();
    expect(files.get('/d/r.html')).toBe('<html>rapor Anonim Hasta</html>');
    expect(files.get('/d/r-notlar.md')).toContain('## Anonim Hasta\n\nbirinci not');

    const controller = new AbortController();
    const stopped = fakeDeps({ between: async () => controller.abort(), clock: () => (t += 60) });
    expect(await exportReport(request({ patients: ward }), stopped.deps, { signal: controller.signal })).toEqual({
      kind: 'cancelled',
    });
    expect(stopped.log).toEqual([]);
  });

  it('asks the dictionary once, before the dialog; without its answer every name word is masked', async () => {
    // (a name word longer than the dictionary reads is none of its words: never asked, so the question is taken)
    const patients = [p('P1', { ad: 'Sevgi Tekin', anneAdi: 'Dilan', yakini: 'Ğ'.repeat(60) })];
    const notes = { P1: 'Tablo tekin değil; annesinin sevgisiyle beslendi.' };
    const asked: string[][] = [];
    const ok = fakeDeps({
      saveDialog: async () => '/d/r.html',
      noteRead: async (id) => notes[id as 'P1'] ?? null,
      lookUpWords: async (words) => (asked.push(words), hunspellAnswer(words)),
    });
    await exportReport(request({ patients, defaultName: 'rapor Sevgi ve tekin' }), ok.deps);
    expect(asked).toHaveLength(1);
    // the words of the names and relatives, and the forms they are read in
    expect(asked[0]).toEqual(expect.arrayContaining(['sevgi', 'tekin', 'dilan', 'sevgiler', 'tekini']));
    expect(asked[0].filter((w) => new TextEncoder().encode(w).length > 100)).toEqual([]);
    expect(ok.files.get('/d/r.html')).toBe('<html>rapor Anonim Hasta ve tekin P1</html>');
    expect(ok.files.get('/d/r-notlar.md')).toContain(notes.P1);

    const failed = fakeDeps({
      saveDialog: async () => '/d/r.html',
      noteRead: async (id) => notes[id as 'P1'] ?? null,
      lookUpWords: async () => {
        throw new Error('Türkçe sözlük bulunamadı: /usr/share/hunspell/tr_TR.dic');
      },
    });
    expect(await exportReport(request({ patients }), failed.deps)).toMatchObject({ kind: 'written' });
    expect(failed.files.get('/d/r-notlar.md')).toContain("Tablo Anonim Hasta değil; annesinin Anonim Hasta'sıyla");
    expect(console.error).toHaveBeenCalledWith(
      'Sözlük sorulamadı; ad sözcükleri her yerde maskelenecek:',
      expect.any(Error),
    );
  });

  it('stops quietly when no path is chosen', async () => {
    const { deps, log } = fakeDeps({ saveDialog: async () => null });
    expect(await exportReport(request(), deps)).toEqual({ kind: 'cancelled' });
    expect(log).toEqual([]);
  });

  it('appends the extension and refuses a name that exists without having been chosen', async () => {
    const { deps, files, log } = fakeDeps({ saveDialog: async () => '/d/rapor' });
    files.set('/d/rapor.html', 'eski');
    expect(await exportReport(request(), deps)).toEqual({ kind: 'refused', message: TEXT_EXISTS });
    expect(files.get('/d/rapor.html')).toBe('eski');
    expect(log.filter((l) => l.startsWith('write'))).toEqual([]);
  });

  it('overwrites a name the user chose in the dialog', async () => {
    const { deps, files } = fakeDeps({ saveDialog: async () => '/d/rapor.html' });
    files.set('/d/rapor.html', 'eski');
    expect(await exportReport(request({ includeNotes: false }), deps)).toMatchObject({
      kind: 'written',
      backupPath: null,
    });
    expect(files.get('/d/rapor.html')).toBe('<html>rapor-visit-2026-03-01 </html>');
  });

  it('saves what the open editors hold before reading the notes, and goes on when that fails', async () => {
    for (const saving of ['saved', 'failed'] as const) {
      const stored: Record<string, string> = { P1: 'eski not' };
      const { deps, files } = fakeDeps({
        saveDialog: async () => '/d/r.html',
        saveOpenNotes: async () => {
          if (saving === 'failed') throw 'kaydedilemedi';
          stored.P1 = 'eski not\nson yazılan satır';
        },
        noteRead: async (id) => stored[id] ?? null,
      });
      expect(await exportReport(request(), deps)).toMatchObject({ kind: 'written', backupPath: '/d/r-notlar.md' });
      expect(files.get('/d/r-notlar.md')).toContain(saving === 'saved' ? 'son yazılan satır' : 'eski not');
    }
  });

  it('refuses everything when the backup name exists', async () => {
    const { deps, files } = fakeDeps({ saveDialog: async () => '/d/r.html' });
    files.set('/d/r-notlar.md', 'eski yedek');
    expect(await exportReport(request(), deps)).toEqual({ kind: 'refused', message: TEXT_BACKUP_EXISTS });
    expect([...files.keys()]).toEqual(['/d/r-notlar.md']);
  });

  it('looks up no backup when no patient has a note, and skips notes that fail to read', async () => {
    const { deps, log, files } = fakeDeps({
      saveDialog: async () => '/d/r.html',
      noteRead: async (id) => {
        if (id === 'P1') throw 'çözülemedi';
        return '';
      },
    });
    expect(await exportReport(request(), deps)).toMatchObject({ kind: 'written', backupPath: null });
    expect(log).toEqual(['write /d/r.html', 'open /d/r.html']);
    expect(files.size).toBe(1);
  });

  it('keeps the export when the backup or the opening fails, and fails when the page cannot be written', async () => {
    const failing = fakeDeps({
      saveDialog: async () => '/d/r.html',
      writeText: async (path) => {
        if (path.endsWith('.md')) throw 'disk dolu';
      },
      openPath: async () => {
        throw 'açıcı yok';
      },
    });
    const out = await exportReport(request(), failing.deps);
    expect(out).toMatchObject({ kind: 'written', path: '/d/r.html' });
    expect(console.error).toHaveBeenCalledWith('Notes backup yazılamadı:', 'disk dolu');
    expect(console.error).toHaveBeenCalledWith('Dosya otomatik açılamadı:', 'açıcı yok');
    // The failed backup is told, in Turkish, with a way to write it again: failing again, then written.
    const failure = out.kind === 'written' ? out.backupFailure : undefined;
    expect(failure?.message).toBe(
      'Rapor kaydedildi, ancak doktor notlarının yedeği (r-notlar.md) yazılamadı: disk dolu. Notlar programda duruyor; yedeği yeniden yazmayı deneyin.',
    );
    expect((await failure!.retry())?.message).toContain('yazılamadı: disk dolu');
    failing.deps.writeText = async (path, content) => void failing.files.set(path, content);
    expect(await failure!.retry()).toBeNull();
    expect(failing.files.get('/d/r-notlar.md')).toContain('birinci not');

    const broken = fakeDeps({ saveDialog: async () => '/d/r.html', writeText: async () => Promise.reject('izin yok') });
    await expect(exportReport(request(), broken.deps)).rejects.toBe('izin yok');
  });

  it('masks the name it suggests, which is also the page title and the backup heading, when anonymising', async () => {
    const asked: string[] = [];
    const { deps, files } = fakeDeps({
      saveDialog: async (o) => {
        asked.push(o.defaultPath.replace('/home/h/İndirilenler/', ''));
        return `/d/${asked.length}.html`;
      },
    });
    const patients = [p('P1', { ad: 'Ayşe Kaya', tc: '10000000146' })];
    await exportReport(request({ defaultName: 'rapor-ayse_kaya-vizit-2026-03-01', patients }), deps);
    await exportReport(request({ defaultName: null, runId: 'KAYA AYŞE 10000000146', patients }), deps);
    await exportReport(request({ defaultName: 'rapor-ayse_kaya', patients, anonymize: false }), deps);
    // asterisks are no file-name character anywhere
    expect(asked).toEqual([
      'rapor-Anonim Hasta-vizit-2026-03-01-anonim.html',
      'rapor-Anonim Hasta xxxxxx-anonim.html',
      'rapor-ayse_kaya.html',
    ]);
    expect(files.get('/d/1.html')).toBe('<html>rapor-Anonim Hasta-vizit-2026-03-01 P1</html>');
    expect(files.get('/d/1-notlar.md')).toContain('# Helvo Doktor Notları — rapor-Anonim Hasta-vizit-2026-03-01\n');
  });

  it("reads each note as its editor does: the editor's mark taken off, an older note's backslashes kept", async () => {
    const host = installMockHost();
    setNoteOwner('u1');
    const stored: Record<string, string> = { P1: noteToStored('# Plan\n- Hb'), P2: 'C:\\Kayitlar\\.gizli' };
    host.answer('note_read', ({ patientId }: { patientId: string }) => stored[patientId] ?? null);
    const deps = commandDeps(async () => '');
    expect(await deps.noteRead('P1')).toBe('# Plan\n- Hb');
    expect(noteToExportHtml((await deps.noteRead('P2'))!)).toBe('<p>C:\\Kayitlar\\.gizli</p>');
    expect(await deps.noteRead('P3')).toBeNull();
    setNoteOwner(null);
  });

  it('reads the notes as the user this page reads them as, and none while that user is not known', async () => {
    const host = installMockHost();
    const asked: unknown[] = [];
    host.answer('note_read', (args: unknown) => {
      asked.push(args);
      return 'not';
    });
    const deps = commandDeps(async () => '');
    try {
      // the program refuses a read named for a user it does not serve: another user's notes never come in
      setNoteOwner('u1');
      expect(await deps.noteRead('P1')).toBe('not');
      expect(asked).toEqual([{ patientId: 'P1', userId: 'u1' }]);
      setNoteOwner(null);
      await expect(deps.noteRead('P1')).rejects.toThrow();
      expect(asked).toHaveLength(1);
    } finally {
      setNoteOwner(null);
    }
  });

  it('falls back to the run id for the name and to the bare name without a Downloads folder', async () => {
    const asked: string[] = [];
    const { deps } = fakeDeps({
      downloadsDir: () => Promise.reject('yok'),
      saveDialog: async (o) => {
        asked.push(o.defaultPath);
        return null;
      },
    });
    await exportReport(request({ defaultName: null, anonymize: false }), deps);
    expect(asked).toEqual(['rapor-run-1.html']);
  });
});
