// The extra windows of the HBYS session: the companion window and the capture preview.

import { viewRegistry } from '../views/ExtraViews';
import { CapturePreview } from './CapturePreview';
import { CompanionWindow } from './CompanionWindow';
import '../styles/hbys.css';

export function installHbysViews(): void {
  viewRegistry.authPanel = CompanionWindow;
  viewRegistry.capturePreview = CapturePreview;
}
