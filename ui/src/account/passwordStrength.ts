// The password rule of registration and the forced change: the issues that make a password unacceptable, in the
// order they are told, and a score for the four-bar meter.

// Very common passwords, compared with the lower-case password.
export const COMMON_PASSWORDS: readonly string[] = [
  'password',
  'password1',
  'password123',
  'parola',
  'parola123',
  'sifre',
  'sifre123',
  'şifre123',
  '12345678',
  '123456789',
  '1234567890',
  '11111111',
  '00000000',
  'qwertyuiop',
  'asdfghjkl',
  'qwerty123',
  '1q2w3e4r5t',
];

export const PASSWORD_LABELS = ['çok zayıf', 'zayıf', 'orta', 'güçlü', 'çok güçlü'] as const;

export interface PasswordStrength {
  issues: string[];
  classes: number;
  score: number;
  label: (typeof PASSWORD_LABELS)[number];
  acceptable: boolean;
}

export function passwordStrength(password: string, email: string): PasswordStrength {
  const lower = password.toLocaleLowerCase('tr');
  const chars = [...password];
  const issues: string[] = [];
  if (chars.length < 10) issues.push('En az 10 karakter olmalı');
  if (COMMON_PASSWORDS.includes(lower) || COMMON_PASSWORDS.includes(password.toLowerCase()))
    issues.push('Çok yaygın bir parola — tahmin edilmesi kolay');
  if (chars.length > 0 && chars.every((c) => c === chars[0])) issues.push('Tek karakterin tekrarı — çok zayıf');
  const local = (email.split('@')[0] ?? '').trim().toLocaleLowerCase('tr');
  if (local.length >= 3 && lower.includes(local)) issues.push('E-postanızı içermemeli');

  let classes = 0;
  if (/[a-zçğıöşü]/.test(password)) classes++;
  if (/[A-ZÇĞİÖŞÜ]/.test(password)) classes++;
  if (/[0-9]/.test(password)) classes++;
  if (/[^a-zçğıöşüA-ZÇĞİÖŞÜ0-9]/.test(password)) classes++;

  let score = 0;
  if (chars.length >= 8) score++;
  if (chars.length >= 12) score++;
  if (classes >= 2) score++;
  if (chars.length >= 16 || classes >= 3) score++;
  if (issues.length > 0) score = Math.min(score, 1);
  return { issues, classes, score, label: PASSWORD_LABELS[score], acceptable: issues.length === 0 };
}
