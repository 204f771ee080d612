// Chooses the cloud service's address for the account start-up: the configured one, unless it is empty or points
// at this machine, in which case the built-in address replaces it (and is written back).

import { failStart, init } from '../account/accountStore';
import { errorText, invokeCommand } from '../core/invokeCommand';

// The service's built-in address, taken at build time from the program's own constant (the configuration default
// and the content policy carry the same one).
export const PRODUCTION_CLOUD_URL: string = __HELVO_CLOUD_URL__;

export async function chooseCloudBaseUrl(): Promise<string | null> {
  let url: string;
  try {
    url = String((await invokeCommand<string>('cloud_get_api_url')) ?? '');
  } catch (err) {
    failStart(`Cloud config okunamadı: ${errorText(err)}`);
    return null;
  }
  if (!url || url.includes('127.0.0.1') || url.includes('localhost')) {
    url = PRODUCTION_CLOUD_URL;
    try {
      await invokeCommand('cloud_set_api_url', { url });
    } catch (err) {
      console.warn('[cloud] üretim adresi yapılandırmaya yazılamadı:', errorText(err));
    }
  }
  if (!url) {
    failStart('Cloud API adresi yapılandırılmamış. Helvo ekibine bildirin.');
    return null;
  }
  console.info('[cloud] adres seçildi');
  return url;
}

let running: Promise<void> = Promise.resolve();

// Step of the main window's start-up: choose the address, then restore the signed-in user. Runs asked for while
// one is under way follow it, so that two restores never interleave their token loads and profile calls.
export function startCloudAccount(): Promise<void> {
  running = running.then(async () => {
    const url = await chooseCloudBaseUrl();
    if (url) await init(url);
  });
  return running;
}
