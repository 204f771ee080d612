// What the account forms check before anything is sent, in the order the user is told.

import { passwordStrength } from './passwordStrength';

export interface RegistrationForm {
  email: string;
  phoneNumber: string;
  password: string;
  passwordAgain: string;
  kvkkAccepted: boolean;
}

const issuesText = (password: string, email: string): string | null => {
  const s = passwordStrength(password, email);
  return s.acceptable ? null : s.issues.join('. ');
};

export function registrationProblem(form: RegistrationForm): string | null {
  if (form.password !== form.passwordAgain) return 'Parolalar eşleşmiyor.';
  const weak = issuesText(form.password, form.email);
  if (weak) return weak;
  if (!form.kvkkAccepted) return 'KVKK aydınlatma metnini onaylayın.';
  if ((form.phoneNumber.match(/[0-9]/g) ?? []).length < 10)
    return 'Geçerli bir telefon numarası girin (en az 10 rakam).';
  return null;
}

export function passwordChangeProblem(email: string, current: string, next: string, nextAgain: string): string | null {
  const weak = issuesText(next, email);
  if (weak) return weak;
  if (next !== nextAgain) return 'Yeni parola ile tekrarı eşleşmiyor.';
  if (next === current) return 'Yeni parola, geçici paroladan farklı olmalı.';
  return null;
}
