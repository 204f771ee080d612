// Plugs settings, updates, problem reports and run-report uploads into the main window: the settings screen,
// the update store behind every update indicator and its start-up check, the post-update notes, the report and
// message dialogs, and the uploader with its account triggers. The settings and help screens' code loads when
// either is first drawn; home, the first screen, comes with the window.

import { accountHooks, accountStore } from '../account/accountStore';
import { scopeReady, settleProgramUser } from '../account/userScope';
import { lazyPart } from '../core/lazyPart';
import { noticeHooks } from '../frame/startupNotices';
import { screenRegistry } from '../frame/screens';
import { frameSlots } from '../frame/slots';
import { startupHooks } from '../startup/mainStartup';
import { resetUsageUploads, startUsageUploads, uploadUsage } from '../usage/uploads';
import { HomeScreen } from '../home/HomeScreen';
import { FeedbackOverlay, openFeedback } from './FeedbackDialog';
import { PostUpdateOverlay, postUpdateNotice } from './PostUpdateNotes';
import { ProblemReportOverlay } from './ProblemReportDialog';
import { feedFrameStatus, startUpdateChecks } from './updater';
import './settings.css';

let installed = false;

export function installSettingsParts(): void {
  if (installed) return;
  installed = true;
  screenRegistry.settings = lazyPart(() => import('./SettingsScreen').then((m) => m.SettingsScreen));
  screenRegistry.home = HomeScreen;
  screenRegistry.help = lazyPart(() => import('../home/HelpScreen').then((m) => m.HelpScreen));
  feedFrameStatus();
  startupHooks.updates = () => {
    startUpdateChecks();
  };
  noticeHooks.postUpdate = postUpdateNotice;
  frameSlots.openFeedback = openFeedback;
  frameSlots.overlays.push(ProblemReportOverlay, FeedbackOverlay, PostUpdateOverlay);

  // A user's reports are read only once the program serves that user (it refuses another's): an upload asked for
  // at a sign-in waits for the program to be brought to the user.
  startupHooks.uploads = () => {
    startUsageUploads(() => {
      const userId = accountStore.getState().user?.id ?? null;
      return userId !== null && scopeReady(userId) ? userId : null;
    });
  };
  accountHooks.startUpload = (userId) =>
    void settleProgramUser().then((served) => (served === userId ? uploadUsage(userId) : undefined));
  accountStore.subscribe((s, prev) => {
    if ((s.user?.id ?? null) !== (prev.user?.id ?? null)) resetUsageUploads();
  });
}
