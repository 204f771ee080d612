// What a run card needs of the HBYS session: whether a session is connected and the id of the page's current
// account. Read through one function so the card does not depend on how the session is kept.

import { hbysStatus } from '../frame/statusSources';

export interface HbysForRuns {
  connected: boolean;
  currentAccountId: string | null;
}

export const hbysSeam: { read: () => HbysForRuns } = {
  read: () => {
    const s = hbysStatus.getState();
    return { connected: s.state === 'connected', currentAccountId: s.currentAccount };
  },
};
