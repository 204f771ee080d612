// The trend chart panel of the exported page: every test drawn in advance, the exported page's script switches.

import type { LabResult, Order } from './types';

export function LabTrendStaticPanel(_props: { results: LabResult[]; orders: Order[]; patientKey: string }) {
  return null;
}
