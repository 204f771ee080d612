// Every key the page keeps in the web view's storage. The program never reads them.

export const storageKeys = {
  theme: 'helvo:theme',
  panelCollapsed: 'helvo:panel-collapsed',
  kvkkNoticeAck: (userId: string) => `helvo:kvkk-notice-ack:${userId}`,
  pendingChangelog: 'helvo:pending-changelog',
  // session storage, not local storage
  appTranslocationDismissed: 'helvo:apptranslocation-dismissed-session',
  automationOrder: 'helvo:automation-order',
  vizitOrder: 'helvo:vizit-order',
  ozelOrder: 'helvo:ozel-order',
  automationConfig: (automationId: string) => `helvo:config:${automationId}`,
  automationDisplay: (automationId: string) => `helvo:display:${automationId}`,
  showDebugLogs: 'helvo:show-debug-logs',
  inboxSeen: 'helvo:inbox-seen',
  reportLayout: 'helvo:report-layout',
  sidebarWidth: 'helvo:sidebar-width',
  sidebarCollapsed: 'helvo:sidebar-collapsed',
  notesDrawerWidth: 'helvo:notes-drawer-width',
  notesDrawerCollapsed: 'helvo:notes-drawer-collapsed',
  // persisted stores ({state, version})
  nightDuty: 'helvo.night-duty',
  consultationTracker: 'helvo.consultation-tracker',
  ganttIlac: 'helvo.gantt-ilac',
  alarmEventLog: 'helvo.alarm.eventLog',
} as const;

// The window-wide event the page raises after installing or removing automations.
export const AUTOMATIONS_CHANGED = 'helvo:automations-changed';
