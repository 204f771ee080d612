// Consultations for the tests of this folder.

import type { Consultation } from './model';

export function consultation(id: string, patch: Partial<Consultation> = {}): Consultation {
  return {
    id,
    receivedAt: '2026-12-14T21:00:00Z',
    department: 'Kardiyoloji',
    patientRef: `P-${id}`,
    priority: 'normal',
    requestingDept: 'Acil Servis',
    requestingBranch: 'Dahiliye',
    patientAge: 50,
    triage: 'Yeşil',
    istemSebebi: '',
    alarmTriggered: false,
    notificationRead: false,
    status: 'pending',
    ageMinutes: 10,
    ...patch,
  };
}
