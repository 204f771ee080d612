// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { registrationProblem, passwordChangeProblem } from './accountChecks';
import { COMMON_PASSWORDS, passwordStrength } from './passwordStrength';

const EMAIL = 'ayse.demir@hastane.test';

describe('password rule', () => {
  it.each([
    ['short', 'Ab1!xyz', ['En az 10 karakter olmalı']],
    ['common, any case', 'PASSWORD123', ['Çok yaygın bir parola — tahmin edilmesi kolay']],
    ['common Turkish word', 'parola123', ['En az 10 karakter olmalı', 'Çok yaygın bir parola — tahmin edilmesi kolay']],
    ['one character repeated', 'aaaaaaaaaaaa', ['Tek karakterin tekrarı — çok zayıf']],
    [
      'repeated digits are common and repeated',
      '00000000',
      [
        'En az 10 karakter olmalı',
        'Çok yaygın bir parola — tahmin edilmesi kolay',
        'Tek karakterin tekrarı — çok zayıf',
      ],
    ],
    ['the e-mail local part plus digits', 'Ayse.Demir2024', ['E-postanızı içermemeli']],
    ['a sound password', 'Kış-Nöbeti-42', []],
  ])('%s', (_n, password, issues) => {
    const s = passwordStrength(password, EMAIL);
    expect(s.issues).toEqual(issues);
    expect(s.acceptable).toBe(issues.length === 0);
  });

  it('the local part counts only from three characters, compared in Turkish lower case', () => {
    expect(passwordStrength('xx-Uzun-Parola-9', 'xx@h.test').issues).toEqual([]);
    expect(passwordStrength('İPEK-uzun-parola-9', 'ipek@h.test').issues).toEqual(['E-postanızı içermemeli']);
  });

  it('keeps a list of seventeen distinct common passwords, each rejected', () => {
    expect(new Set(COMMON_PASSWORDS).size).toBe(17);
    for (const p of COMMON_PASSWORDS)
      expect(passwordStrength(p, '').issues).toContain('Çok yaygın bir parola — tahmin edilmesi kolay');
  });

  it.each([
    ['', 0, 0, 'çok zayıf'],
    ['abcdefgh', 1, 1, 'zayıf'], // too short: capped at 1 whatever else it has
    ['Abcdef-1', 4, 1, 'zayıf'],
    ['abcdefghij', 1, 1, 'zayıf'],
    ['abcdefghi1', 2, 2, 'orta'],
    ['abcdefghijk1', 2, 3, 'güçlü'],
    ['Abcdefghijk1', 3, 4, 'çok güçlü'],
    ['çğıöşüçğıöşüçğıöşü', 1, 3, 'güçlü'], // 16+ characters of one class
    ['ÇĞİÖŞÜ-abc-123', 4, 4, 'çok güçlü'],
    ['AAAAAAAAAAAAAAAAAAAA', 1, 1, 'zayıf'], // repetition caps a long password
  ])('%j: %i classes, score %i (%s)', (password, classes, score, label) => {
    const s = passwordStrength(password, '');
    expect([s.classes, s.score, s.label]).toEqual([classes, score, label]);
  });
});

describe('form checks', () => {
  const GOOD = {
    email: EMAIL,
    phoneNumber: '0555 123 45 67',
    password: 'Kış-Nöbeti-42',
    passwordAgain: 'Kış-Nöbeti-42',
    kvkkAccepted: true,
  };

  it.each([
    ['all well', {}, null],
    [
      'passwords differ before anything else',
      { passwordAgain: 'x', kvkkAccepted: false, phoneNumber: '1' },
      'Parolalar eşleşmiyor.',
    ],
    [
      'a weak password lists its issues',
      { password: 'ayse.demir', passwordAgain: 'ayse.demir', kvkkAccepted: false },
      'E-postanızı içermemeli',
    ],
    [
      'every issue joined',
      { password: '1111', passwordAgain: '1111' },
      'En az 10 karakter olmalı. Tek karakterin tekrarı — çok zayıf',
    ],
    ['the notice before the phone', { kvkkAccepted: false, phoneNumber: '' }, 'KVKK aydınlatma metnini onaylayın.'],
    ['nine digits', { phoneNumber: '555-123-45-6' }, 'Geçerli bir telefon numarası girin (en az 10 rakam).'],
  ])('registration: %s', (_n, change, text) => {
    expect(registrationProblem({ ...GOOD, ...change })).toBe(text);
  });

  it.each([
    ['weak first', 'Gecici-Parola-1', 'kisa', 'baska', 'En az 10 karakter olmalı'],
    ['repeat differs', 'Gecici-Parola-1', 'Kış-Nöbeti-42', 'Kış-Nöbeti-43', 'Yeni parola ile tekrarı eşleşmiyor.'],
    [
      'same as the temporary one',
      'Kış-Nöbeti-42',
      'Kış-Nöbeti-42',
      'Kış-Nöbeti-42',
      'Yeni parola, geçici paroladan farklı olmalı.',
    ],
    ['all well', 'Gecici-Parola-1', 'Kış-Nöbeti-42', 'Kış-Nöbeti-42', null],
  ])('forced change: %s', (_n, current, next, again, text) => {
    expect(passwordChangeProblem(EMAIL, current, next, again)).toBe(text);
  });
});
